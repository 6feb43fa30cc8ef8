// Names kept once for the whole process: the names and tags of scene
// objects. A course makes hundreds of thousands of objects that share a few
// hundred names ("Text", "Answer 2", "Case 3 quiz"); each object holds one
// pointer to its name's single copy instead of a string of its own.
//
// A Name reads like the std::string it stands for (comparisons, +, streams,
// conversion to const std::string& and std::string_view); assigning a text
// makes the object's name that text. The copies are never freed: a program
// names objects from a small set of texts.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace cp {

class Name {
 public:
  Name() : text_(&Empty()) {}
  Name(std::string_view text) : text_(Intern(text)) {}
  Name(const std::string& text) : text_(Intern(text)) {}
  Name(const char* text) : text_(Intern(text)) {}

  Name& operator=(std::string_view text) {
    text_ = Intern(text);
    return *this;
  }
  Name& operator=(const std::string& text) { return *this = std::string_view(text); }
  Name& operator=(const char* text) { return *this = std::string_view(text); }
  Name& operator+=(std::string_view more) { return *this = *text_ + std::string(more); }

  const std::string& str() const { return *text_; }
  operator const std::string&() const { return *text_; }
  operator std::string_view() const { return *text_; }
  bool empty() const { return text_->empty(); }
  size_t size() const { return text_->size(); }
  const char* c_str() const { return text_->c_str(); }
  size_t rfind(std::string_view s, size_t pos = std::string::npos) const {
    return text_->rfind(s, pos);
  }
  size_t find(std::string_view s, size_t pos = 0) const { return text_->find(s, pos); }
  bool starts_with(std::string_view s) const { return text_->starts_with(s); }
  bool ends_with(std::string_view s) const { return text_->ends_with(s); }
  void clear() { text_ = &Empty(); }

  // One copy a text: equal names are the same copy.
  friend bool operator==(const Name& a, const Name& b) { return a.text_ == b.text_; }
  friend bool operator==(const Name& a, std::string_view b) { return *a.text_ == b; }
  friend bool operator==(const Name& a, const std::string& b) { return *a.text_ == b; }
  friend bool operator==(const Name& a, const char* b) { return *a.text_ == b; }
  friend bool operator<(const Name& a, const Name& b) { return *a.text_ < *b.text_; }

  friend std::string operator+(const Name& a, const std::string& b) { return *a.text_ + b; }
  friend std::string operator+(const std::string& a, const Name& b) { return a + *b.text_; }
  friend std::string operator+(const Name& a, const char* b) { return *a.text_ + b; }
  friend std::string operator+(const char* a, const Name& b) { return a + *b.text_; }
  friend std::string operator+(const Name& a, char b) { return *a.text_ + b; }
  friend std::string operator+(char a, const Name& b) { return a + *b.text_; }
  friend std::string operator+(std::string&& a, const Name& b) {
    return std::move(a) + *b.text_;
  }

  friend std::ostream& operator<<(std::ostream& out, const Name& name);

 private:
  static const std::string& Empty();
  // The single copy of `text`; safe from any thread.
  static const std::string* Intern(std::string_view text);
  const std::string* text_;
};

}  // namespace cp
