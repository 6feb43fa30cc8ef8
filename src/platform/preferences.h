// The persistent key-value store of ints and strings (SQLite in the data folder).
#pragma once

#include <memory>
#include <string>

namespace cp {

class Preferences {
 public:
  virtual ~Preferences() = default;
  virtual void SetInt(const std::string& key, int value) = 0;
  // The stored int, or `fallback` when the key is absent or holds a string.
  virtual int GetInt(const std::string& key, int fallback = 0) = 0;
  virtual void SetString(const std::string& key, const std::string& value) = 0;
  virtual std::string GetString(const std::string& key, const std::string& fallback = "") = 0;
  virtual bool HasKey(const std::string& key) = 0;
  virtual void DeleteKey(const std::string& key) = 0;
  virtual void DeleteAll() = 0;
};

// Opens (or creates) the store in the given database file. A file that is not
// a readable store is moved aside with a logged warning and a fresh one is used.
std::unique_ptr<Preferences> OpenSqlitePreferences(const std::string& databasePath);

// The process's store: by default "preferences.sqlite" in the data folder,
// opened on first use.
Preferences& Prefs();
void SetPrefs(std::unique_ptr<Preferences> prefs);

}  // namespace cp
