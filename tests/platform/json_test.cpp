// JSON records: the writing rules as test vectors, and reading (tolerant of
// extra and missing members, strict about the shape).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/json.h"
#include "platform/reflection.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// Pins the exact text ToJson writes, what FromJson accepts and refuses, and that a JsonListCache
// gives the same text as a fresh ToJson. The sample records name their members in Describe, and
// the expected texts follow those names and their order. Defaulted comparison lets round trips
// check whole records at once. The cache tests take ToJson as their reference, so they prove no
// more than the writing vectors do. Their protocol is to edit the list, tell the cache which index
// changed or clear it, then Write and Join.
struct Answer {
  std::string answerText;
  bool isCorrect = false;
  static void Describe(TypeBuilder& t) {
    t.Field("answerText", &Answer::answerText);
    t.Field("isCorrect", &Answer::isCorrect);
  }
  friend bool operator==(const Answer&, const Answer&) = default;
};

struct Question {
  std::string question;
  int id = 0;
  float weight = 1.0f;
  // Absent and empty are different states: nullopt is written as null, an empty string as "" and
  // an empty list as [].
  std::optional<std::string> note;
  std::optional<std::vector<int>> marks;
  std::vector<Answer> answers;
  static void Describe(TypeBuilder& t) {
    t.Field("question", &Question::question);
    t.Field("id", &Question::id);
    t.Field("weight", &Question::weight);
    t.Field("note", &Question::note);
    t.Field("marks", &Question::marks);
    t.Field("answers", &Question::answers);
  }
  friend bool operator==(const Question&, const Question&) = default;
};

// Nests a record directly, records in a list and lists in a list, so one value exercises the
// writer and reader several levels deep.
struct Chapter {
  std::string name;
  Answer best;
  std::vector<Question> questions;
  std::vector<std::vector<int>> grid;
  static void Describe(TypeBuilder& t) {
    t.Field("name", &Chapter::name);
    t.Field("best", &Chapter::best);
    t.Field("questions", &Chapter::questions);
    t.Field("grid", &Chapter::grid);
  }
  friend bool operator==(const Chapter&, const Chapter&) = default;
};

// Declared out of alphabetical order on purpose.
struct Ordered {
  // The three values differ, so the expected text shows which member each number came from.
  int zeta = 1;
  int alpha = 2;
  int mid = 3;
  static void Describe(TypeBuilder& t) {
    t.Field("zeta", &Ordered::zeta);
    t.Field("alpha", &Ordered::alpha);
    t.Field("mid", &Ordered::mid);
  }
};

// Every initial value differs from the empty or zero value of its type (3 rather than 0, "set"
// rather than nullopt). A test can therefore tell a member that was left alone from one that was
// reset.
struct Defaults {
  int level = 3;
  std::string name = "default";
  bool on = true;
  float ratio = 0.25f;
  std::optional<std::string> maybe = "set";
  std::vector<int> list{1, 2};
  static void Describe(TypeBuilder& t) {
    t.Field("level", &Defaults::level);
    t.Field("name", &Defaults::name);
    t.Field("on", &Defaults::on);
    t.Field("ratio", &Defaults::ratio);
    t.Field("maybe", &Defaults::maybe);
    t.Field("list", &Defaults::list);
  }
};

// Kinds with no JSON meaning beside ones with a simple form.
struct SceneBits {
  Picture picture{"pics/badge.png"};
  Color color{1, 0.5f, 0, 1};
  Vec2 offset{2, -1.5f};
  // This link and the two members after it are written as null, but their names still appear in
  // the text.
  Ref<GameObject> target;
  EventList onClick;
  Template copyOf;
  static void Describe(TypeBuilder& t) {
    t.Field("picture", &SceneBits::picture);
    t.Field("color", &SceneBits::color);
    t.Field("offset", &SceneBits::offset);
    t.Field("target", &SceneBits::target);
    t.Field("onClick", &SceneBits::onClick);
    t.Field("copyOf", &SceneBits::copyOf);
  }
};

// An enumeration with gaps in its numbers.
enum class Level { Low = 1, High = 5 };
// The unnamed argument only selects the overload by type. The table also decides which numbers can
// be read: 1 and 5 are listed, so 3 is refused.
constexpr auto EnumNames(Level) {
  return std::to_array<EnumName<Level>>({{Level::Low, "low"}, {Level::High, "high"}});
}
struct Graded {
  Level level = Level::Low;
  static void Describe(TypeBuilder& t) { t.Field("level", &Graded::level); }
};

struct Case {
  const char* label;
  // Held as std::string because an input may contain a nul byte: std::string("a\0b", 3) keeps all
  // three bytes, where a plain C string would stop after the first.
  std::string input;
  std::string json;
};

TEST(JsonWrite, StringEscapes) {
  // Some literals are split after a hex escape because the escape swallows every hex digit that
  // follows: "\xffb" would be read as one escape, not as FF and then b.
  const std::vector<Case> cases = {
      {"plain", "abc", R"("abc")"},
      {"quote", "say \"hi\"", R"("say \"hi\"")"},
      {"backslash", "a\\b", R"("a\\b")"},
      {"newline", "a\nb", R"("a\nb")"},
      {"carriage return", "a\rb", R"("a\rb")"},
      {"tab", "a\tb", R"("a\tb")"},
      {"backspace and form feed", "\b\f", R"("\b\f")"},
      {"other control", std::string("\x01") + "x\x1f", R"("\u0001x\u001F")"},
      {"nul", std::string("a\0b", 3), R"("a\u0000b")"},
      {"slash kept", "a/b", R"("a/b")"},
      {"accent as is", "é", "\"é\""},
      {"arabic as is", "مرحبا بك", "\"مرحبا بك\""},
      {"invalid byte",
       "a\xff"
       "b",
       "\"a\xEF\xBF\xBD"
       "b\""},
      {"truncated sequence", "caf\xC3", "\"caf\xEF\xBF\xBD\""},
      {"overlong form", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"emoji kept", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
  };
  for (const Case& c : cases) EXPECT_EQ(ToJson(c.input), c.json) << c.label;
}

// The same rules inside long texts, at every offset around the 8-byte
// blocks that the writer scans at once, and with a multi-byte character
// split across two blocks.
TEST(JsonWrite, StringEscapesAtEveryOffsetOfALongText) {
  struct Special {
    const char* label;
    std::string input;
    std::string json;
  };
  const std::vector<Special> specials = {
      {"quote", "\"", R"(\")"},
      {"backslash", "\\", R"(\\)"},
      {"newline", "\n", R"(\n)"},
      {"unit separator", "\x1f", R"(\u001F)"},
      {"nul", std::string(1, '\0'), R"(\u0000)"},
      {"delete kept", "\x7f", "\x7f"},
      {"hash after quote", "\"#", R"(\"#)"},
      {"accent", "é", "é"},
      {"euro sign", "\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"invalid byte", "\xff", "\xEF\xBF\xBD"},
      {"truncated sequence", "\xE2\x82", "\xEF\xBF\xBD"},
  };
  for (const Special& s : specials) {
    // Going from 0 to 17 puts the special text at every offset of the first two blocks and at the
    // start of the third. With 7 bytes before it, the euro sign takes bytes 7, 8 and 9 and so
    // crosses the first block boundary.
    for (size_t before = 0; before <= 17; ++before) {
      // Nine more bytes follow, longer than a block, so plain scanning has to resume correctly
      // after the special text. The z also ends the truncated sequence, as it is no continuation
      // byte.
      const std::string head(before, 'a'), tail(9, 'z');
      EXPECT_EQ(ToJson(head + s.input + tail), "\"" + head + s.json + tail + "\"")
          << s.label << " after " << before << " bytes";
    }
  }
  // A long text that is mostly escapes and replacements grows the output as it goes.
  std::string input, json = "\"";
  for (int i = 0; i < 2000; ++i) {
    input += "\x01\xff\"ab";
    json += "\\u0001\xEF\xBF\xBD\\\"ab";
  }
  EXPECT_EQ(ToJson(input), json + "\"");
}

TEST(JsonWrite, NumbersAndBools) {
  struct FloatCase {
    float value;
    const char* json;
  };
  // A whole float keeps its ".0", which sets it apart from an int, and 0.1f is written "0.1"
  // rather than with the digits of its binary value. The exponent form, as in 1e+20, gets no ".0".
  const std::vector<FloatCase> floats = {
      {1.0f, "1.0"},         {0.0f, "0.0"},     {-2.0f, "-2.0"},  {0.5f, "0.5"},     {0.1f, "0.1"},
      {3.14159f, "3.14159"}, {100.0f, "100.0"}, {1e20f, "1e+20"}, {-0.25f, "-0.25"},
  };
  for (const FloatCase& c : floats) EXPECT_EQ(ToJson(c.value), c.json) << c.value;
  // JSON has no spelling for NaN, so null takes its place to keep the text valid.
  EXPECT_EQ(ToJson(std::nanf("")), "null");
  EXPECT_EQ(ToJson(0), "0");
  EXPECT_EQ(ToJson(-7), "-7");
  EXPECT_EQ(ToJson(INT_MAX), "2147483647");
  EXPECT_EQ(ToJson(true), "true");
  EXPECT_EQ(ToJson(false), "false");
}

// The order is that of the t.Field calls in Describe. Sorting by name would put alpha first and
// fail here.
TEST(JsonWrite, MembersInDeclarationOrder) {
  EXPECT_EQ(ToJson(Ordered{}), R"({"zeta":1,"alpha":2,"mid":3})");
}

TEST(JsonWrite, AbsentOptionalsAsNullAndPresentOnesAsValues) {
  Question q;
  q.question = "Q1";
  EXPECT_EQ(ToJson(q),
            R"({"question":"Q1","id":0,"weight":1.0,"note":null,"marks":null,"answers":[]})");
  q.note = "";
  // An engaged optional holding an empty list must give [], where the absent one above gave null.
  q.marks = std::vector<int>{};
  EXPECT_EQ(ToJson(q),
            R"({"question":"Q1","id":0,"weight":1.0,"note":"","marks":[],"answers":[]})");
  q.marks = std::vector<int>{2, 0};
  EXPECT_EQ(ToJson(q),
            R"({"question":"Q1","id":0,"weight":1.0,"note":"","marks":[2,0],"answers":[]})");
}

TEST(JsonWrite, NestedRecordsAndLists) {
  Chapter c;
  c.name = "Chapitre 1";
  c.best = {"Oui", true};
  Question q;
  q.question = "Où ?";
  q.id = 12;
  q.weight = 2.5f;
  q.answers = {{"Ici", true}, {"Là", false}};
  c.questions = {q};
  // The empty inner list has to keep its place as [], or {3} would move up to the second row.
  c.grid = {{1, 2}, {}, {3}};
  EXPECT_EQ(
      ToJson(c),
      R"({"name":"Chapitre 1","best":{"answerText":"Oui","isCorrect":true},)"
      R"("questions":[{"question":"Où ?","id":12,"weight":2.5,"note":null,"marks":null,)"
      R"("answers":[{"answerText":"Ici","isCorrect":true},{"answerText":"Là","isCorrect":false}]}],)"
      R"("grid":[[1,2],[],[3]]})");
}

TEST(JsonWrite, TopLevelListOfRecords) {
  std::vector<Answer> answers = {{"a", true}, {"b\"", false}};
  EXPECT_EQ(ToJson(answers),
            R"([{"answerText":"a","isCorrect":true},{"answerText":"b\"","isCorrect":false}])");
  EXPECT_EQ(ToJson(std::vector<Answer>{}), "[]");
}

// A record holding a big list in an optional, with members on both sides.
struct Book {
  std::string title;
  // Optional so that the same record can be written both with the list in the middle of the text
  // and with null in its place.
  std::optional<std::vector<Chapter>> chapters;
  int edition = 1;
  static void Describe(TypeBuilder& t) {
    t.Field("title", &Book::title);
    t.Field("chapters", &Book::chapters);
    t.Field("edition", &Book::edition);
  }
};

// Texts that need every kind of care from the writer.
const std::vector<std::string>& TrickyTexts() {
  // Built on first use and kept for the whole run, so references to it stay valid. Tests also pick
  // entries by index (2 for control characters, 4 for broken UTF-8), so the order matters. The
  // text with a nul states its length of 14, without which it would end at the nul.
  static const std::vector<std::string> texts = {
      "plain",
      "say \"hi\" \\ back",
      std::string("nul\0 \x01 \x1f \b\f\n\r\t", 14),
      "été — مرحبا \xF0\x9F\x98\x80",
      "broken \xff \xC3 \xC0\xAF \xED\xA0\x80 end",
      "",
  };
  return texts;
}

// Gives the same chapter for the same n, taking four neighbouring texts with wrap-around. For n =
// 4 the name is the broken text plus "4", best holds the empty text and true, the question is
// "plain", and the answer is the quoted text. The appended number keeps names apart when the texts
// repeat, as for 0 and 6. The note and marks stay absent.
Chapter TrickyChapter(size_t n) {
  const auto& texts = TrickyTexts();
  Chapter c;
  c.name = texts[n % texts.size()] + std::to_string(n);
  c.best = {texts[(n + 1) % texts.size()], n % 2 == 0};
  Question q;
  q.question = texts[(n + 2) % texts.size()];
  // Negative zero compares equal to 0.0f, so a comparison of values could not tell the two apart,
  // though their signs differ.
  q.weight = n % 3 == 0 ? -0.0f : 0.5f;
  q.answers = {{texts[(n + 3) % texts.size()], true}};
  c.questions = {q};
  return c;
}

TEST(JsonListCache, EveryToldChangeGivesTheWholeFreshText) {
  using Edit = std::function<void(std::vector<Chapter>&, JsonListCache&)>;
  // The steps build on each other, so their order matters: index 6 exists only after the seven
  // additions, and the swap needs the four elements left by the shortening. Each step runs twice,
  // on two lists with a cache each, so it may touch only its arguments.
  const std::vector<std::pair<const char*, Edit>> edits = {
      {"empty list", [](auto&, auto&) {}},
      {"elements added",
       [](auto& l, auto& c) {
         for (size_t i = 0; i < 7; ++i) {
           l.push_back(TrickyChapter(i));
           // An appended element is announced with its own new index, after it is in the list.
           c.Changed(i);
         }
       }},
      {"nothing changed", [](auto&, auto&) {}},
      {"a name changed in place",
       [](auto& l, auto& c) {
         l[3].name = "\"new\"\n";
         c.Changed(3);
       }},
      {"a question added deep inside",
       [](auto& l, auto& c) {
         l[0].questions.push_back(TrickyChapter(9).questions[0]);
         // The index is always that of the outermost element, however deep inside it the change
         // was made.
         c.Changed(0);
       }},
      {"a float turned to its negative zero",
       [](auto& l, auto& c) {
         l[1].questions[0].weight = -0.0f;
         c.Changed(1);
       }},
      {"an optional emptied",
       [](auto& l, auto& c) {
         l[2].questions[0].note.reset();
         // TrickyChapter leaves marks absent, so this turns null into [] in the element's text.
         l[2].questions[0].marks = std::vector<int>{};
         c.Changed(2);
       }},
      {"the last element changed twice",
       [](auto& l, auto& c) {
         l[6].grid = {{1}};
         c.Changed(6);
         // A second change before the next Write must not be lost: the text has to show [[1],[2]],
         // not the state at the first call.
         l[6].grid.push_back({2});
         c.Changed(6);
       }},
      {"the list shortened",
       [](auto& l, auto& c) {
         l.resize(4);
         // Changed speaks of one index that still exists, so the steps that remove, move or
         // replace elements wholesale call Clear instead.
         c.Clear();
       }},
      {"the list reordered",
       [](auto& l, auto& c) {
         std::swap(l[0], l[3]);
         c.Clear();
       }},
      {"the list replaced by one of the same length",
       [](auto& l, auto& c) {
         // Chapters 20 to 23 take the place of the four present ones. The length stays the same,
         // so size alone could not reveal the change.
         for (size_t i = 0; i < l.size(); ++i) l[i] = TrickyChapter(i + 20);
         c.Clear();
       }},
      {"the list cleared",
       [](auto& l, auto& c) {
         l.clear();
         c.Clear();
       }},
      {"an element added after a clear",
       [](auto& l, auto& c) {
         l.push_back(TrickyChapter(4));
         c.Changed(0);
       }},
  };
  std::vector<Chapter> list;
  // Each cache follows a single list: the first goes with list, the second with the chapters
  // inside book.
  JsonListCache listCache, bookCache;
  Book book;
  // The optional must hold a list before the loop, which dereferences it on every pass.
  book.chapters.emplace();
  for (const auto& [label, edit] : edits) {
    edit(list, listCache);
    EXPECT_EQ(listCache.Write(list).Join(), ToJson(list)) << label;
    // The same list inside a record, whose other members are written each time.
    edit(*book.chapters, bookCache);
    // Title and edition change without any call to the cache, which is only told about list
    // elements. The title also carries a quote and broken bytes, so it needs escaping and
    // replacement itself.
    book.title = std::string(label) + " \"" + TrickyTexts()[4];
    book.edition += 1;
    EXPECT_EQ(bookCache.Write(book, *book.chapters).Join(), ToJson(book)) << label;
  }
}

TEST(JsonListCache, ARecordWithoutTheListIsWrittenWhole) {
  Book book;
  book.title = TrickyTexts()[2];
  JsonListCache cache;
  // This list is not a member of book, whose own chapters are absent. Nothing of it may appear in
  // the text, which has null there.
  std::vector<Chapter> elsewhere = {TrickyChapter(1)};
  EXPECT_EQ(cache.Write(book, elsewhere).Join(), ToJson(book));
  EXPECT_EQ(ToJson(book), R"({"title":"nul\u0000 \u0001 \u001F \b\f\n\r\t","chapters":null,)"
                          R"("edition":1})");
}

TEST(JsonListCache, PiecesKeepTheTextOfTheirMoment) {
  std::vector<Chapter> list = {TrickyChapter(0), TrickyChapter(1), TrickyChapter(2)};
  JsonListCache cache;
  const std::string before = ToJson(list);
  JsonPieces first = cache.Write(list);  // not joined yet: its elements are written later
  // The first pieces are still unjoined at this point, so they must keep the old name although the
  // caller's list no longer has it.
  list[1].name = "changed after the first snapshot";
  cache.Changed(1);
  list[2].best.answerText = "changed too";
  cache.Changed(2);
  const std::string after = ToJson(list);
  JsonPieces second = cache.Write(list);
  // Changes element 1 once more, so three states of it exist: the original in first, the renamed
  // one in second and the one without questions in the list.
  list[1].questions.clear();  // after the second snapshot
  cache.Changed(1);

  EXPECT_EQ(first.Join(), before);
  EXPECT_EQ(second.Join(), after);
  // Joining must not use the pieces up.
  EXPECT_EQ(first.Join(), before);  // joined twice, the same
  EXPECT_EQ(cache.Write(list).Join(), ToJson(list));
}

TEST(JsonListCache, PiecesJoinOnSeveralThreadsAtOnce) {
  std::vector<Chapter> list;
  for (size_t i = 0; i < 200; ++i) list.push_back(TrickyChapter(i));
  JsonListCache cache;
  const JsonPieces pieces = cache.Write(list);
  // Sized before any thread starts, so the strings never move while threads write to them, and
  // each thread has a string of its own.
  std::vector<std::string> texts(4);
  std::vector<std::thread> threads;
  // The capture refers to the vector's element, not to the loop variable, so it stays valid after
  // this pass of the loop ends. All threads share the same const pieces.
  for (auto& text : texts) threads.emplace_back([&] { text = pieces.Join(); });
  // Must come before the texts are read; destroying a thread that was not joined would also end
  // the program.
  for (auto& t : threads) t.join();
  for (const auto& text : texts) EXPECT_EQ(text, ToJson(list));
}

TEST(JsonWrite, SceneLinksAsNullPicturesAsPaths) {
  EXPECT_EQ(ToJson(SceneBits{}),
            R"({"picture":"pics/badge.png","color":{"r":1.0,"g":0.5,"b":0.0,"a":1.0},)"
            R"("offset":{"x":2.0,"y":-1.5},"target":null,"onClick":null,"copyOf":null})");
}

TEST(JsonRoundTrip, EveryKindComesBackEqual) {
  Chapter c;
  c.name = "الفصل \"1\"\n\ttab\\";
  c.best = {"é\x01", true};
  Question q;
  q.question = "Combien ?";
  q.id = -42;
  // 0.1 has no exact binary form, and the records are later compared with exact equality, so the
  // text must keep enough digits to give back the same float.
  q.weight = 0.1f;
  q.note = "note";
  q.marks = std::vector<int>{INT_MIN, INT_MAX};
  q.answers = {{"1", false}, {"2", true}};
  // The default question checks that absent optionals come back absent rather than empty.
  c.questions = {q, Question{}};
  c.grid = {{}, {5}};
  Chapter back;
  ASSERT_TRUE(FromJson(ToJson(c), back));
  EXPECT_EQ(back, c);

  SceneBits bits;
  bits.color = {0.2f, 0.4f, 0.6f, 0.8f};
  SceneBits bitsBack;
  // The default path equals the one written, so it is cleared first; otherwise the comparison
  // would pass even if nothing were read.
  bitsBack.picture.path.clear();
  ASSERT_TRUE(FromJson(ToJson(bits), bitsBack));
  EXPECT_EQ(bitsBack.picture, bits.picture);
  EXPECT_EQ(bitsBack.color, bits.color);
  EXPECT_EQ(bitsBack.offset, bits.offset);

  std::vector<Answer> list = {{"x", true}, {"y", false}};
  std::vector<Answer> listBack;
  ASSERT_TRUE(FromJson(ToJson(list), listBack));
  EXPECT_EQ(listBack, list);
}

TEST(JsonRoundTrip, EnumerationsAsTheirNumbers) {
  Graded g;
  g.level = Level::High;
  EXPECT_EQ(ToJson(g), R"({"level":5})");
  Graded back;
  ASSERT_TRUE(FromJson(ToJson(g), back));
  EXPECT_EQ(back.level, Level::High);
  // A number the enumeration does not name is refused, as a wrong shape is.
  EXPECT_FALSE(FromJson(R"({"level":3})", back));
  // The names in EnumNames are not accepted in JSON, only the numbers.
  EXPECT_FALSE(FromJson(R"({"level":"high"})", back));
}

TEST(JsonRead, UndeclaredMembersAreIgnoredAndMissingOnesKeepDefaults) {
  Answer a;
  // The unknown member comes first and is nested, so the reader must skip it whole to reach
  // isCorrect after it.
  ASSERT_TRUE(FromJson(R"({"extra":{"deep":[1,{"x":null}]},"isCorrect":true,"unknown":5})", a));
  EXPECT_EQ(a.answerText, "");
  EXPECT_TRUE(a.isCorrect);

  Defaults d;
  ASSERT_TRUE(FromJson(" { \"name\" : \"given\" } ", d));
  EXPECT_EQ(d.level, 3);
  EXPECT_EQ(d.name, "given");
  EXPECT_TRUE(d.on);
  EXPECT_FLOAT_EQ(d.ratio, 0.25f);
  EXPECT_EQ(d.maybe, "set");
  EXPECT_EQ(d.list, (std::vector<int>{1, 2}));
}

TEST(JsonRead, NullsClearOptionalsStringsAndLists) {
  Defaults d;
  // Null is allowed for these three kinds and empties them, while an int refuses it.
  ASSERT_TRUE(FromJson(R"({"name":null,"maybe":null,"list":null})", d));
  EXPECT_EQ(d.name, "");
  EXPECT_FALSE(d.maybe.has_value());
  EXPECT_TRUE(d.list.empty());
  EXPECT_EQ(d.level, 3);
}

TEST(JsonRead, WholeNumbersWithFractionReadAsInts) {
  Defaults d;
  // 7.0 fits an int because its fraction is zero; 1.5 is refused in the unreadable cases.
  ASSERT_TRUE(FromJson(R"({"level":7.0,"ratio":2})", d));
  EXPECT_EQ(d.level, 7);
  EXPECT_FLOAT_EQ(d.ratio, 2.0f);
}

TEST(JsonRead, NumbersPastTheFastConversionReadAsWritten) {
  // Zeros with an exponent past the range of exact powers of ten, and a
  // significand whose first twenty digits round past 64 bits.
  struct NumberCase {
    const char* text;
    int level;
    float ratio;
  };
  // A member the text does not name is expected at its default, 3 or 0.25. In the fourth case the
  // first twenty digits are 18446744073709551615, the largest 64-bit value, and the next digit is
  // 7, so rounding up would overflow.
  const NumberCase cases[] = {
      {R"({"level":0E66})", 0, 0.25f},
      {R"({"level":-0.00e-400,"ratio":-0.0E+300})", 0, 0.0f},
      {R"({"ratio":0.0000000000000000000000000000})", 3, 0.0f},
      {R"({"ratio":0.00001844674407370955161570955})", 3, 1.844674407370955e-5f},
      {R"({"level":10e1,"ratio":0.5e1})", 100, 5.0f},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.text);
    Defaults d;
    ASSERT_TRUE(FromJson(c.text, d));
    EXPECT_EQ(d.level, c.level);
    EXPECT_FLOAT_EQ(d.ratio, c.ratio);
  }
}

TEST(JsonRead, InvalidUtf8InTextIsReplaced) {
  Answer a;
  ASSERT_TRUE(FromJson("{\"answerText\":\"a\xff\\udc00\"}", a));
  // Four replacements: one for the raw FF byte and three for the lone surrogate, whose encoded
  // form ED B0 80 is replaced byte by byte as in the writing vectors.
  EXPECT_EQ(a.answerText, "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(JsonRead, UnreadableTextsAreReportedWithoutHarm) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"blank", "   "},
      {"not json", "hello"},
      {"truncated object", R"({"question":"Q","id":)"},
      {"truncated string", R"({"question":"Q)"},
      {"unclosed array", R"({"answers":[{"answerText":"a"})"},
      {"trailing garbage", R"({"question":"Q"} x)"},
      {"two values", R"({"question":"Q"}{})"},
      {"array for record", "[]"},
      {"null for record", "null"},
      {"number for record", "42"},
      {"string where int declared", R"({"id":"3"})"},
      {"fraction where int declared", R"({"id":1.5})"},
      {"int out of range", R"({"id":99999999999})"},
      {"null where int declared", R"({"id":null})"},
      {"string where bool declared", R"({"answers":[{"isCorrect":"yes"}]})"},
      {"int where string declared", R"({"question":5})"},
      {"object where array expected", R"({"answers":{}})"},
      {"array where record expected", R"({"answers":[[]]})"},
      {"string where list of ints", R"({"marks":"1,2"})"},
      {"single quotes", "{'question':'Q'}"},
      {"comment", R"({"question":"Q"/* c */})"},
      {"NaN literal", R"({"weight":NaN})"},
      {"deep truncated nesting", std::string(100000, '[')},
  };
  for (const auto& [label, text] : cases) {
    Question q;
    // Several texts give a valid question before the fault, so this value survives only if nothing
    // reaches the target until the whole text has been accepted. The last text opens 100,000
    // arrays, which would strain a reader that recurses for each bracket.
    q.question = "kept";
    EXPECT_FALSE(FromJson(text, q)) << label;
    EXPECT_EQ(q.question, "kept") << label;  // the target is left untouched
  }
  std::vector<Answer> list;
  EXPECT_FALSE(FromJson(R"({"answerText":"a"})", list));
  EXPECT_FALSE(FromJson("[1,2]", list));
  EXPECT_TRUE(FromJson("[]", list));
}

// No record nests that deep: a text that does, even in a member the record
// ignores, is damage (read as unreadable, without a crash), not the record's
// defaults. Brackets inside strings do not count.
TEST(JsonRead, NestingDeeperThanAnyRecordIsUnreadableEvenInAnIgnoredMember) {
  // 257 levels are refused here and 200 are accepted below, so the limit lies between them. The
  // enclosing record adds one level to each.
  for (size_t depth : {size_t{257}, size_t{50000}, size_t{100000}}) {
    const std::string deep = std::string(depth, '[') + std::string(depth, ']');
    Answer a;
    a.answerText = "kept";
    EXPECT_FALSE(FromJson(R"({"answerText":"ok","junk":)" + deep + "}", a)) << depth;
    EXPECT_EQ(a.answerText, "kept") << depth;
    // The same depth built from objects: a depth of 2 gives {"a":{"a":1}}. Both kinds of bracket
    // have to count.
    const std::string objects = [&] {
      std::string t;
      for (size_t i = 0; i < depth; ++i) t += "{\"a\":";
      return t + "1" + std::string(depth, '}');
    }();
    EXPECT_FALSE(FromJson(R"({"answerText":"ok","junk":)" + objects + "}", a)) << depth;
  }
  Answer a;
  const std::string shallow = std::string(200, '[') + std::string(200, ']');
  EXPECT_TRUE(FromJson(R"({"answerText":"ok","junk":)" + shallow + "}", a));
  EXPECT_EQ(a.answerText, "ok");
  // The escaped quote does not end the string, so the brace after it is still text. A scan that
  // stopped there would count it as nesting.
  EXPECT_TRUE(FromJson(R"({"answerText":")" + std::string(1000, '[') + R"(\"{"})", a));
  EXPECT_EQ(a.answerText, std::string(1000, '[') + "\"{");
}

}  // namespace
}  // namespace cp
