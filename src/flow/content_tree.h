// The content tree of one course language and its numbering.
//
// Index:
//   ContentSetter      abstract base of every case component
//   ServerQuestionId   the question-id members of the cases whose answers go to a server
//   ServerQuestionNumbering  the numbering of such a kind, for its case kind description
//   MainSetter         root of one tree: its chapters and surveys
//   ChapterSetter      one chapter: id, position, subchapters, end-of-chapter content
//   SubChapterSetter   one subchapter: id, position, cases, quiz count and maximum score
//
// A tree numbers itself the first time its root is switched on: the creation
// steps collect the lists and number chapters, subchapters and cases; the start
// step of each subchapter gives the server question ids and sums its quizzes.
// Everything else walks the tree by the positions found here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "loader/case_kind.h"
#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class ChapterSetter;
class SubChapterSetter;
class SurveySetter;
class EndOfChapterPanel;
class EndOfSubChapterPanel;

// One case of a subchapter. A subclass copies its authored content into the
// shared panel of its kind and switches that panel on.
class ContentSetter : public Component {
 public:
  virtual void SetContent() = 0;

  int LocalContentIndex = 0;  // position in the subchapter's contentPanels
  bool GetIsQuiz() const { return isQuiz; }

  // Creation step: a case of a scored kind marks itself as a quiz.
  void OnCreate() override;
  // The description of this case's kind (of exactly its class); null when
  // the class has none.
  const CaseKind* KindDescription() const;

  static void Describe(TypeBuilder& t);

 protected:
  // The glue every setter's SetContent() shares: takes the shared panel of
  // this case's kind from the panel registry and hands it to
  // `setLocalContent`, which fills and shows it. When the registry has no
  // such panel, logs "<Setter> <path>: the registry has no <field>" and
  // nothing is shown.
  template <class Self, class Panel>
  void ShowOnSharedPanel(void (Self::*setLocalContent)(Panel*)) {
    if (Panel* panel = SharedPanel<Panel>()) (static_cast<Self*>(this)->*setLocalContent)(panel);
  }
  // The shared panel of this case's kind, for a setter with more to do than
  // fill it; null (and logged as above) when absent.
  template <class Panel = Component>
  Panel* SharedPanel() const {
    return dynamic_cast<Panel*>(FindSharedPanel());
  }

  bool isQuiz = false;  // true for the scored quiz kinds, set in their creation step

 private:
  Component* FindSharedPanel() const;
};

// Members shared by QuizPanelSetter_V2, FreeTextSetter and FiveStarsSetter:
// the id under which the learner's answer is sent to the content server.
// `Owner` gives every class its own running counter.
template <class Owner>
class ServerQuestionId {
 public:
  bool isFirst = false;         // the first server-numbered case of its subchapter
  bool extraNumericId = false;  // configured: wide layout (1000, 100) instead of (100, 10)
  static inline int idForDatabase = 0;

  int GetId() const { return id; }
  // First case: id = A * chapterId + B * subChapterId + the class's next counter value.
  void SetId(int chapterId, int subChapterId) {
    ++idForDatabase;
    id = extraNumericId ? 1000 * chapterId + 100 * subChapterId + idForDatabase
                        : 100 * chapterId + 10 * subChapterId + idForDatabase;
  }
  // Any later case: the subchapter's running value.
  void SetId(int& replacementId) { id = replacementId; }

  // Adds the configured members to the description of `Self`.
  template <class Self>
  static void DescribeServerId(TypeBuilder& t) {
    t.Field("isFirst", static_cast<bool Self::*>(&ServerQuestionId::isFirst));
    t.Field("extraNumericId", static_cast<bool Self::*>(&ServerQuestionId::extraNumericId));
  }

 private:
  int id = 0;
};

// The server question-id numbering of the kind whose setter is `Setter` (a
// ServerQuestionId<Setter>), for its case kind description; `place` orders the
// kinds when one object carries several.
template <class Setter>
ServerNumbering ServerQuestionNumbering(int place) {
  ServerNumbering n;
  n.place = place;
  n.carries = [](const GameObject& object) { return object.GetComponent<Setter>() != nullptr; };
  n.markFirst = [](GameObject& object) {
    auto* setter = object.GetComponent<Setter>();
    if (setter) setter->isFirst = true;
    return setter != nullptr;
  };
  // The first case takes its id from the chapter and subchapter ids and sets
  // the running value; every later one takes the running value plus one.
  n.number = [](GameObject& object, int chapterId, int subChapterId, int& running) {
    auto* setter = object.GetComponent<Setter>();
    if (!setter) return;
    if (setter->isFirst) {
      setter->SetId(chapterId, subChapterId);
      running = setter->GetId();
    } else {
      ++running;
      setter->SetId(running);
    }
  };
  n.resetCounter = [] { Setter::idForDatabase = 0; };
  return n;
}

class MainSetter : public Component {
 public:
  // Every ChapterSetter at or beneath the root, inactive ones included, in pre-order.
  std::vector<Ref<ChapterSetter>> chapterSetters;
  std::vector<Ref<SurveySetter>> surveySetters;  // configured

  void OnPrepare() override;
  void OnCreate() override;

  void SetChapters();
  void SetChapterId();
  void SetChapterIndex();
  // Fills surveySetters from the active SurveySetters beneath the root (scene binding).
  void SetSurveys();

  // Positions that address nothing give null.
  ChapterSetter* ChapterAt(int chapterIndex) const;
  SubChapterSetter* SubChapterAt(int chapterIndex, int subChapterIndex) const;
  ContentSetter* CaseAt(int chapterIndex, int subChapterIndex, int contentPanelIndex) const;

  static void Describe(TypeBuilder& t);

 private:
  std::optional<std::vector<Ref<ChapterSetter>>> chaptersAhead_;  // found by OnPrepare()
};

class ChapterSetter : public Component {
 public:
  struct ChapterBadgeContent {
    std::string infoText;
    Picture badgeImage;
    Picture winTrophyImage;  // the won trophy; only the first element's is used
    float maxPercentage = 0;
    static void Describe(TypeBuilder& t);
  };

  bool count = true;                      // configured: takes part in chapter id numbering
  static inline int ChapterIdStatic = 0;  // running counter while a tree numbers its chapters
  int ChapterId = 0;                      // 1-based among counted chapters; 0 when not counted
  int ChapterIndex = 0;                   // position in MainSetter::chapterSetters
  std::string caseName;                   // configured: display name of the chapter
  Picture emptyTrophyImage;               // configured: the trophy before it is won
  std::vector<ChapterBadgeContent> chapterBadgeContent;  // configured: one per badge level
  bool activateBadges = true;  // configured: the home screen shows this chapter's badges
  // Every SubChapterSetter at or beneath the chapter, inactive ones included, in pre-order.
  std::vector<Ref<SubChapterSetter>> subChapters;

  void OnPrepare() override;
  void OnCreate() override;

  void SetSubChapters();
  void SetSubChaptersId();
  void SetSubChaptersIndex();
  void SetTitle();
  void SetIntroText();
  // Shows the badge content of level `index` on the end-of-chapter screen.
  void SetEndOfChapterBadgeContent(EndOfChapterPanel* endOfChaptersPanel, int index);

  SubChapterSetter* SubChapterAt(int subChapterIndex) const;

  static void Describe(TypeBuilder& t);

 private:
  std::optional<std::vector<Ref<SubChapterSetter>>> subChaptersAhead_;  // found by OnPrepare()
};

class SubChapterSetter : public Component {
 public:
  struct SubChapterBadgeContent {
    std::string infoText;
    Picture badgeImage;
    static void Describe(TypeBuilder& t);
  };

  static inline int SubchapterIdStatic = 0;  // running counter; 0 between chapters
  int SubChapterId = 0;                      // 1-based within its chapter
  int SubChapterIndex = 0;                   // position in the chapter's subChapters
  std::string subChapterName;                // configured
  std::vector<SubChapterBadgeContent> subChapterBadgeContent;  // configured: one per level
  // Every ContentSetter at or beneath the subchapter, inactive ones included, in play order.
  std::vector<Ref<ContentSetter>> contentPanels;
  int TotalSubChapterScore = 0;   // maximum score of the subchapter
  int TotalSubchapterQuizNo = 0;  // number of quiz cases
  Picture customBadge;            // configured, may be empty

  void OnPrepare() override;
  void OnCreate() override;
  void OnStart() override;

  void SetContentPanels();
  void SetIsFirstForQuizAndFreeText();
  void SetQuizIdForDatabase();
  void SetTotalSubChapterScore();
  void SetSubChapterName();
  // Shows the badge content of level `index` on the end-of-subchapter screen.
  void SetSubChapterBadgeContent(EndOfSubChapterPanel* endOfSubChaptersPanel, int index);

  ContentSetter* ContentAt(int caseIndex) const;

  static void Describe(TypeBuilder& t);

 private:
  int contentPanelIndex = 0;  // running question id while the server ids are given
  std::optional<std::vector<Ref<ContentSetter>>> contentPanelsAhead_;  // found by OnPrepare()
  // The positions in contentPanels of the cases carrying a server-numbered
  // kind, found ahead with the list; unset when the list was found afresh.
  std::optional<std::vector<size_t>> serverCasesAhead_, serverCases_;
  // Calls fn for each case that may carry a server-numbered kind, in order:
  // the ones found ahead while the hierarchy is unchanged, else every case.
  template <class Fn>
  void ForEachServerCase(Fn&& fn);
};

}  // namespace cp
