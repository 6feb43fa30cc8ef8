// Collecting and numbering the content tree.

#include "flow/content_tree.h"

#include <string>

#include "dialog/dialog_panel.h"
#include "dialog/picture_panels.h"
#include "flow/ui_activator.h"
#include "platform/log.h"
#include "platform/ui/elements.h"
#include "progress/score_manager.h"
#include "screens/end_of_chapter_panel.h"
#include "screens/end_of_subchapter_panel.h"
#include "survey/survey_setter.h"

namespace cp {
namespace {

// Which subtrees hold chapters, subchapters or cases: a tree's numbering walks
// only those, not the thousands of texts and answers beneath its cases.
// Answered when the course is loaded, off the frame.
const int kHasChapter = GameObject::AddSubtreeQuestion(IsComponentOf<ChapterSetter>);
const int kHasSubChapter = GameObject::AddSubtreeQuestion(IsComponentOf<SubChapterSetter>);
const int kHasCase = GameObject::AddSubtreeQuestion(IsComponentOf<ContentSetter>);

// Adds the components of `object` itself before going down to its children, which makes the order
// pre-order. An object carrying two matching components adds two entries. The first question
// covers the object and what lies beneath it, the second just what lies beneath, so a matching
// leaf is added without a walk through its children.
template <class T>
void CollectInto(const GameObject& object, int question, std::vector<Ref<T>>& out) {
  if (!object.SubtreeHas(question)) return;
  for (T* t : object.GetComponents<T>()) out.emplace_back(t);
  if (!object.BeneathHas(question)) return;
  for (const auto& child : object.children()) CollectInto(*child, question, out);
}

// Every T at or beneath `object`, inactive ones included, in pre-order (what
// GetComponentsInChildren gives, without looking where `question` says no T is).
template <class T>
std::vector<Ref<T>> CollectBeneath(const GameObject& object, int question) {
  std::vector<Ref<T>> out;
  CollectInto(object, question, out);
  out.shrink_to_fit();  // kept for the tree's life, one list a chapter and a subchapter
  return out;
}

// The list OnPrepare() found beneath `object` while the hierarchy there is
// unchanged since (taken once), else a fresh walk.
template <class T>
std::vector<Ref<T>> FoundAheadOrCollect(std::optional<std::vector<Ref<T>>>& ahead,
                                        const GameObject& object, int question) {
  std::vector<Ref<T>> out;
  if (ahead && object.UnchangedSincePrepare())
    out = std::move(*ahead);
  else
    out = CollectBeneath<T>(object, question);
  // A moved-from list still counts as present in the optional. Without this reset a second call on
  // an unchanged hierarchy would take that emptied list as the result instead of walking again.
  ahead.reset();
  return out;
}

// The bounds are checked as signed numbers before the cast, since -1 cast to size_t would become a
// huge index. With three entries, 0 to 2 address an entry, and -1 and 3 give null.
template <class T>
T* At(const std::vector<Ref<T>>& list, int index) {
  if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
  return list[static_cast<size_t>(index)].get();
}

// When `owner` carries a dialog case with the tutorial intro marker beneath it,
// writes `text` into the first UI text beneath that dialog case.
bool FillIntroText(const GameObject& owner, const std::string& text) {
  auto* dialog = owner.GetComponent<DialogPanelSetter>();
  if (!dialog) return false;
  if (!dialog->gameObject()->GetComponentInChildren<TutorialIntroTextSetter>(IncludeInactive::Yes))
    return false;
  // A marked dialog case without a label still gives true below: the result says that the intro
  // dialog was found, and the callers stop searching on it.
  if (Text* label = dialog->gameObject()->GetComponentInChildren<Text>(IncludeInactive::Yes))
    label->text = text;
  return true;
}

}  // namespace

// --- ContentSetter

void ContentSetter::Describe(TypeBuilder& t) {
  t.Method("SetContent", &ContentSetter::SetContent);
}

// Has to happen in the creation step, because SetTotalSubChapterScore() asks GetIsQuiz() in the
// start step. The flag is raised here and not cleared, so a kind that is not scored keeps the
// value it had.
void ContentSetter::OnCreate() {
  if (const CaseKind* kind = KindDescription(); kind && kind->scored) isQuiz = true;
}

// typeid on the dereferenced object gives its run-time class, so this one base method finds the
// kind of whichever subclass it is called on.
const CaseKind* ContentSetter::KindDescription() const {
  return CaseKinds().ForSetter(typeid(*this));
}

// Separates two failures in the log: a class without a case kind, and a kind whose panel the
// registry cannot give. Both return null, which SharedPanel() passes through its cast, so
// ShowOnSharedPanel() then skips the fill. The message names the registry field, or the panel when
// the kind names no field.
Component* ContentSetter::FindSharedPanel() const {
  const std::string where = (gameObject() ? gameObject()->Path() : std::string());
  const CaseKind* kind = KindDescription();
  if (!kind) {
    Log::Error(TypeName() + " " + where + ": no case kind is described for this class");
    return nullptr;
  }
  UIActivator* registry = UIActivator::Instance();
  Component* panel = registry ? registry->CasePanel(*kind) : nullptr;
  if (!panel) {
    Log::Error(kind->setter + " " + where + ": the registry has no " +
               (kind->registryField.empty() ? kind->panel : kind->registryField));
  }
  return panel;
}

// --- MainSetter

void MainSetter::OnPrepare() {
  // Only the search is done ahead. chapterSetters stays as it is until SetChapters() takes this
  // list over in the creation step.
  chaptersAhead_ = CollectBeneath<ChapterSetter>(*gameObject(), kHasChapter);
}

// The list comes first, since both numbering steps walk chapterSetters.
void MainSetter::OnCreate() {
  SetChapters();
  SetChapterId();
  SetChapterIndex();
}

void MainSetter::SetChapters() {
  chapterSetters = FoundAheadOrCollect(chaptersAhead_, *gameObject(), kHasChapter);
}

// Ids skip the chapters that are not counted, while indexes do not. For three chapters with count
// true, false, true the ids are 1, 0, 2 and the indexes 0, 1, 2. An id therefore must not be used
// as a position for ChapterAt().
void MainSetter::SetChapterId() {
  for (auto& chapter : chapterSetters) {
    if (!chapter || !chapter->count) continue;
    ++ChapterSetter::ChapterIdStatic;
    chapter->ChapterId = ChapterSetter::ChapterIdStatic;
  }
  // Every tree, and every new load of one, numbers its chapters from 1.
  ChapterSetter::ChapterIdStatic = 0;
}

void MainSetter::SetChapterIndex() {
  for (size_t i = 0; i < chapterSetters.size(); ++i)
    if (chapterSetters[i]) chapterSetters[i]->ChapterIndex = static_cast<int>(i);
}

// Clearing first keeps a repeated call from listing a survey twice.
void MainSetter::SetSurveys() {
  surveySetters.clear();
  for (SurveySetter* s : gameObject()->GetComponentsInChildren<SurveySetter>(IncludeInactive::No))
    surveySetters.emplace_back(s);
}

ChapterSetter* MainSetter::ChapterAt(int chapterIndex) const {
  return At(chapterSetters, chapterIndex);
}

SubChapterSetter* MainSetter::SubChapterAt(int chapterIndex, int subChapterIndex) const {
  ChapterSetter* chapter = ChapterAt(chapterIndex);
  return chapter ? chapter->SubChapterAt(subChapterIndex) : nullptr;
}

// Goes down one level at a time, and a null from a higher level ends the search, so callers can
// pass a position that has run past the end and test the result once.
ContentSetter* MainSetter::CaseAt(int chapterIndex, int subChapterIndex,
                                  int contentPanelIndex) const {
  SubChapterSetter* sub = SubChapterAt(chapterIndex, subChapterIndex);
  return sub ? sub->ContentAt(contentPanelIndex) : nullptr;
}

void MainSetter::Describe(TypeBuilder& t) {
  t.Field("surveySetters", &MainSetter::surveySetters);
  t.Method("SetChapters", &MainSetter::SetChapters);
  t.Method("SetChapterId", &MainSetter::SetChapterId);
  t.Method("SetChapterIndex", &MainSetter::SetChapterIndex);
  t.Method("SetSurveys", &MainSetter::SetSurveys);
}

// --- ChapterSetter

void ChapterSetter::ChapterBadgeContent::Describe(TypeBuilder& t) {
  t.Field("infoText", &ChapterBadgeContent::infoText);
  t.Field("badgeImage", &ChapterBadgeContent::badgeImage);
  t.Field("winTrophyImage", &ChapterBadgeContent::winTrophyImage);
  t.Field("maxPercentage", &ChapterBadgeContent::maxPercentage);
}

void ChapterSetter::OnPrepare() {
  subChaptersAhead_ = CollectBeneath<SubChapterSetter>(*gameObject(), kHasSubChapter);
}

// The early return leaves subChapters empty. Otherwise the list is taken first, because the ids
// and indexes are written to its entries.
void ChapterSetter::OnCreate() {
  // A chapter without children stays unnumbered below it.
  if (gameObject()->childCount() == 0) return;
  SetSubChapters();
  SetSubChaptersId();
  SetSubChaptersIndex();
  SetTitle();
}

void ChapterSetter::SetSubChapters() {
  subChapters = FoundAheadOrCollect(subChaptersAhead_, *gameObject(), kHasSubChapter);
}

// The counter is static and so shared by all chapters. Setting it back to 0 at the end lets the
// next chapter start at 1 again: chapters with three and two subchapters get 1, 2, 3 and 1, 2.
// There is no counterpart to a chapter's `count` flag here, so a subchapter's id is its index plus
// one.
void ChapterSetter::SetSubChaptersId() {
  for (auto& sub : subChapters) {
    if (!sub) continue;
    ++SubChapterSetter::SubchapterIdStatic;
    sub->SubChapterId = SubChapterSetter::SubchapterIdStatic;
  }
  SubChapterSetter::SubchapterIdStatic = 0;
}

void ChapterSetter::SetSubChaptersIndex() {
  for (size_t i = 0; i < subChapters.size(); ++i)
    if (subChapters[i]) subChapters[i]->SubChapterIndex = static_cast<int>(i);
}

// Looks at the first child's own components and not beneath it. A first child without a
// TitleSetter leaves the chapter without a marked title.
void ChapterSetter::SetTitle() {
  GameObject* first = gameObject()->FirstChild();
  if (!first) return;
  if (auto* title = first->GetComponent<TitleSetter>()) title->isTitle = true;
}

// Writes the chapter's caseName into the first subchapter whose own object carries the marked
// dialog case, then stops. SetSubChapterName() does the same one level down, on the objects of the
// cases.
void ChapterSetter::SetIntroText() {
  for (auto& sub : subChapters)
    if (sub && FillIntroText(*sub->gameObject(), caseName)) return;
}

// `index` is a badge level, not a chapter position. A level outside chapterBadgeContent leaves the
// screen's earlier picture and text in place, and a missing image or text element is skipped by
// itself.
void ChapterSetter::SetEndOfChapterBadgeContent(EndOfChapterPanel* endOfChaptersPanel, int index) {
  if (!endOfChaptersPanel) return;
  if (index < 0 || index >= static_cast<int>(chapterBadgeContent.size())) return;
  const ChapterBadgeContent& content = chapterBadgeContent[static_cast<size_t>(index)];
  if (endOfChaptersPanel->infoImage) endOfChaptersPanel->infoImage->picture = content.badgeImage;
  if (endOfChaptersPanel->infoText) endOfChaptersPanel->infoText->text = content.infoText;
}

SubChapterSetter* ChapterSetter::SubChapterAt(int subChapterIndex) const {
  return At(subChapters, subChapterIndex);
}

void ChapterSetter::Describe(TypeBuilder& t) {
  t.Field("count", &ChapterSetter::count);
  t.Field("caseName", &ChapterSetter::caseName);
  t.Field("emptyTrophyImage", &ChapterSetter::emptyTrophyImage);
  t.Field("chapterBadgeContent", &ChapterSetter::chapterBadgeContent);
  t.Field("activateBadges", &ChapterSetter::activateBadges);
  t.Method("SetSubChapters", &ChapterSetter::SetSubChapters);
  t.Method("SetSubChaptersId", &ChapterSetter::SetSubChaptersId);
  t.Method("SetSubChaptersIndex", &ChapterSetter::SetSubChaptersIndex);
  t.Method("SetTitle", &ChapterSetter::SetTitle);
  t.Method("SetIntroText", &ChapterSetter::SetIntroText);
}

// --- SubChapterSetter

void SubChapterSetter::SubChapterBadgeContent::Describe(TypeBuilder& t) {
  t.Field("infoText", &SubChapterBadgeContent::infoText);
  t.Field("badgeImage", &SubChapterBadgeContent::badgeImage);
}

// Finds the cases and, among them, those whose object carries a server-numbered kind. The latter
// are kept as positions in the list found here, so the two results belong together and are no use
// with another list.
void SubChapterSetter::OnPrepare() {
  contentPanelsAhead_ = CollectBeneath<ContentSetter>(*gameObject(), kHasCase);
  // Makes the list present even when no case qualifies. Present but empty means that there is
  // nothing to number, while unset makes ForEachServerCase() visit all cases.
  serverCasesAhead_.emplace();
  const auto& kinds = CaseKinds().ServerNumbered();
  for (size_t i = 0; i < contentPanelsAhead_->size(); ++i) {
    const GameObject& object = *(*contentPanelsAhead_)[i]->gameObject();
    for (const CaseKind* kind : kinds)
      if (kind->serverNumbering.carries(object)) {
        serverCasesAhead_->push_back(i);
        // One matching kind is enough. Going on would list the position again for an object with
        // several kinds, and the case would then be numbered too often.
        break;
      }
  }
}

// The short way and the full walk give the same numbering, because markFirst and number do nothing
// on an object without their kind. The hierarchy is checked again here since the start step runs
// later than the creation step that took the positions over.
template <class Fn>
void SubChapterSetter::ForEachServerCase(Fn&& fn) {
  if (serverCases_ && gameObject()->UnchangedSincePrepare()) {
    for (size_t i : *serverCases_)
      if (i < contentPanels.size() && contentPanels[i]) fn(*contentPanels[i]);
    return;
  }
  for (auto& content : contentPanels)
    if (content) fn(*content);
}

// A subchapter without children ends with an empty list, which the flow controller reads as having
// no cases to play.
void SubChapterSetter::OnCreate() {
  contentPanels.clear();
  if (gameObject()->childCount() == 0) return;
  SetContentPanels();
  SetIsFirstForQuizAndFreeText();
}

// The server ids are built from ChapterId and SubChapterId, which the root and the chapter give
// out in their creation steps, so they have to wait for the start step.
void SubChapterSetter::OnStart() {
  if (gameObject()->childCount() > 0) SetQuizIdForDatabase();
  SetTotalSubChapterScore();
}

void SubChapterSetter::SetContentPanels() {
  // Must be read before the next line, which resets contentPanelsAhead_ in either case.
  const bool ahead = contentPanelsAhead_ && gameObject()->UnchangedSincePrepare();
  contentPanels = FoundAheadOrCollect(contentPanelsAhead_, *gameObject(), kHasCase);
  // The positions fit just the list they were found with. After a fresh walk they are dropped, and
  // ForEachServerCase() falls back to all cases.
  serverCases_ = ahead ? std::move(serverCasesAhead_) : std::nullopt;
  serverCasesAhead_.reset();
  for (size_t i = 0; i < contentPanels.size(); ++i)
    contentPanels[i]->LocalContentIndex = static_cast<int>(i);
}

// One case in the subchapter becomes the first, across all server-numbered kinds together and not
// one per kind. Once `marked` is set, the test stops before markFirst is called, so no later
// setter gets the flag. SetQuizIdForDatabase() relies on that flag to start its running value.
void SubChapterSetter::SetIsFirstForQuizAndFreeText() {
  const auto& kinds = CaseKinds().ServerNumbered();
  bool marked = false;
  ForEachServerCase([&](ContentSetter& content) {
    for (const CaseKind* kind : kinds)
      if (!marked && kind->serverNumbering.markFirst(*content.gameObject())) marked = true;
  });
}

// contentPanelIndex is handed on by reference as the running value. In chapter 2, subchapter 3,
// the first case gets 100 * 2 + 10 * 3 + 1 = 231 and the following ones 232 and 233; with
// extraNumericId on that first case they are 2301, 2302 and 2303. A chapter that is not counted
// contributes 0.
void SubChapterSetter::SetQuizIdForDatabase() {
  auto* chapter = gameObject()->GetComponentInParent<ChapterSetter>(IncludeInactive::Yes);
  const int chapterId = chapter ? chapter->ChapterId : 0;
  const auto& kinds = CaseKinds().ServerNumbered();
  ForEachServerCase([&](ContentSetter& content) {
    // An object carrying several numbered kinds is numbered once per kind.
    for (const CaseKind* kind : kinds)
      kind->serverNumbering.number(*content.gameObject(), chapterId, SubChapterId,
                                   contentPanelIndex);
  });
  // Both the running value and the static counters of the setter classes go back to 0. Without the
  // latter, the first id of the next subchapter would continue from this one's count.
  contentPanelIndex = 0;
  for (const CaseKind* kind : kinds) kind->serverNumbering.resetCounter();
}

// Three quiz entries give a quiz count of 3 and a score of three times ScoreManager::ScoreAddon.
// The totals are added to and not cleared first, so the method is to run once for a numbered
// subchapter.
void SubChapterSetter::SetTotalSubChapterScore() {
  for (auto& content : contentPanels) {
    if (!content) continue;
    // The case's own object decides, through its first case component.
    auto* first = content->gameObject()->GetComponent<ContentSetter>();
    if (first && first->GetIsQuiz()) {
      TotalSubChapterScore += ScoreManager::ScoreAddon;
      TotalSubchapterQuizNo += 1;
    }
  }
}

// Stops at the first case that has the marked dialog, so one intro label receives the name.
void SubChapterSetter::SetSubChapterName() {
  for (auto& content : contentPanels)
    if (content && FillIntroText(*content->gameObject(), subChapterName)) return;
}

// The level is logged before it is checked, so the log also shows a level for which no content is
// configured. In that case the screen keeps what it showed before.
void SubChapterSetter::SetSubChapterBadgeContent(EndOfSubChapterPanel* endOfSubChaptersPanel,
                                                 int index) {
  Log::Info("SetSubChapterBadgeContent index: " + std::to_string(index));
  if (!endOfSubChaptersPanel) return;
  if (index < 0 || index >= static_cast<int>(subChapterBadgeContent.size())) return;
  const SubChapterBadgeContent& content = subChapterBadgeContent[static_cast<size_t>(index)];
  if (endOfSubChaptersPanel->infoImage)
    endOfSubChaptersPanel->infoImage->picture = content.badgeImage;
  if (endOfSubChaptersPanel->infoText) endOfSubChaptersPanel->infoText->text = content.infoText;
}

ContentSetter* SubChapterSetter::ContentAt(int caseIndex) const {
  return At(contentPanels, caseIndex);
}

void SubChapterSetter::Describe(TypeBuilder& t) {
  t.Field("subChapterName", &SubChapterSetter::subChapterName);
  t.Field("subChapterBadgeContent", &SubChapterSetter::subChapterBadgeContent);
  t.Field("customBadge", &SubChapterSetter::customBadge);
  t.Method("SetContentPanels", &SubChapterSetter::SetContentPanels);
  t.Method("SetIsFirstForQuizAndFreeText", &SubChapterSetter::SetIsFirstForQuizAndFreeText);
  t.Method("SetQuizIdForDatabase", &SubChapterSetter::SetQuizIdForDatabase);
  t.Method("SetTotalSubChapterScore", &SubChapterSetter::SetTotalSubChapterScore);
  t.Method("SetSubChapterName", &SubChapterSetter::SetSubChapterName);
}

}  // namespace cp
