// The statements of the learner's steps.
//
// Index:
//   RunState             the registration, whether the run was initialized, the language
//   CourseTrees          each language's content tree by position, for the language maps
//   Actor                the learner as an xAPI agent
//   Activity, Context    the object and context of a statement
//   Make                 a statement handed to the outbox
//   xapi::...            the calls of the other subsystems
#include "xapi/learning_record.h"

#include <cctype>
#include <utility>
#include <vector>

#include "account/login_panel.h"
#include "flow/content_tree.h"
#include "flow/game_data.h"
#include "loader/case_kind.h"
#include "language/language_button.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/outbox.h"
#include "platform/preferences.h"
#include "platform/process_values.h"
#include "platform/scene.h"
#include "platform/ui/elements.h"
#include "progress/save_game_progress.h"
#include "rewards/chapter_badge_setter.h"
#include "screens/subchapter_button.h"
#include "xapi/lrs.h"
#include "xapi/statement.h"

namespace cp {

void XapiCourse::Describe(TypeBuilder& t) {
  t.Field("courseId", &XapiCourse::courseId);
  t.Field("activityBase", &XapiCourse::activityBase);
}

namespace xapi {
namespace {

// The preferences key of the anonymous learner's id.
constexpr const char* kAnonymousIdKey = "XAPI_ANONYMOUS_ID";

struct RunState {
  std::string registration;  // made at the first statement of the run
  bool initialized = false;
  std::string language;  // the alias of the course language being played
};
RunState& Run() {
  static RunState state;
  return state;
}

// --- CourseTrees

struct SubChapterEntry {
  Ref<SubChapterSetter> sub;
  std::vector<Ref<ContentSetter>> cases;
};
struct ChapterEntry {
  Ref<ChapterSetter> chapter;
  std::vector<SubChapterEntry> subs;
};
struct LanguageTree {
  std::string alias;
  std::vector<ChapterEntry> chapters;
};
struct CourseTrees {
  const Scene* scene = nullptr;
  Ref<GameObject> anchor;  // the scene's first root: gone with the scene (a new one may reuse its address)
  Ref<XapiCourse> course;
  Ref<LoginPanel> login;
  std::vector<LanguageTree> languages;
};

// Walks the trees once per scene: the trees of the languages not chosen are
// not numbered (their roots were never switched on), so they are read in
// the order of their objects, which is the order the numbering gives.
const CourseTrees& Trees() {
  static CourseTrees trees;
  Scene* scene = Engine::Get().scene();
  if (scene && trees.scene == scene && trees.anchor) return trees;
  trees = CourseTrees{};
  trees.scene = scene;
  if (!scene || scene->roots().empty()) return trees;
  trees.anchor = Ref<GameObject>(scene->roots().front().get());
  for (auto& root : scene->roots()) {
    if (!trees.course)
      if (auto courses = root->GetComponentsInChildren<XapiCourse>(IncludeInactive::Yes);
          !courses.empty())
        trees.course = Ref<XapiCourse>(courses.front());
    if (!trees.login)
      if (auto logins = root->GetComponentsInChildren<LoginPanel>(IncludeInactive::Yes);
          !logins.empty())
        trees.login = Ref<LoginPanel>(logins.front());
    for (LanguageButton* button :
         root->GetComponentsInChildren<LanguageButton>(IncludeInactive::Yes)) {
      MainSetter* tree = button->newMainSetter.get();
      if (!tree || !tree->gameObject()) continue;
      LanguageTree& language = trees.languages.emplace_back();
      language.alias = button->languageAlias;
      for (ChapterSetter* chapter :
           tree->gameObject()->GetComponentsInChildren<ChapterSetter>(IncludeInactive::Yes)) {
        ChapterEntry& c = language.chapters.emplace_back();
        c.chapter = Ref<ChapterSetter>(chapter);
        for (SubChapterSetter* sub :
             chapter->gameObject()->GetComponentsInChildren<SubChapterSetter>(
                 IncludeInactive::Yes)) {
          SubChapterEntry& s = c.subs.emplace_back();
          s.sub = Ref<SubChapterSetter>(sub);
          for (ContentSetter* setter :
               sub->gameObject()->GetComponentsInChildren<ContentSetter>(IncludeInactive::Yes))
            s.cases.emplace_back(setter);
        }
      }
    }
  }
  return trees;
}

template <class T>
const T* At(const std::vector<T>& list, int index) {
  return index >= 0 && index < static_cast<int>(list.size()) ? &list[static_cast<size_t>(index)]
                                                             : nullptr;
}

// The case's own text, as written: a text field of its setter named for it
// (questionText, UpperText), else its first non-empty UI text (a question,
// a picture's text, a title, a dialog's first line).
std::string CaseText(const ContentSetter* setter) {
  if (!setter || !setter->gameObject()) return {};
  if (const TypeInfo* info = Registry().Find(typeid(*setter)))
    for (const FieldDesc* f : info->AllFields()) {
      std::string name = f->name;
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (f->type->kind != Kind::String ||
          (name.find("question") == std::string::npos && name.find("text") == std::string::npos))
        continue;
      const auto* text = static_cast<const std::string*>(
          f->access(const_cast<Component*>(static_cast<const Component*>(setter))));
      if (!text->empty()) return *text;
    }
  for (const Text* text : setter->gameObject()->GetComponentsInChildren<Text>(IncludeInactive::Yes))
    if (!text->text.empty()) return text->text;
  return {};
}

// The name of a position in every language that has a text for it.
LanguageMap NameOf(int chapter, int subChapter, int casePanel) {
  LanguageMap name;
  for (const LanguageTree& language : Trees().languages) {
    std::string text;
    if (chapter < 0) {
      text = App::ProductName();
    } else if (const ChapterEntry* c = At(language.chapters, chapter); !c) {
      continue;
    } else if (subChapter < 0) {
      text = c->chapter ? c->chapter->caseName : std::string();
    } else if (const SubChapterEntry* s = At(c->subs, subChapter); !s) {
      continue;
    } else if (casePanel < 0) {
      text = s->sub ? s->sub->subChapterName : std::string();
    } else if (const Ref<ContentSetter>* k = At(s->cases, casePanel)) {
      text = CaseText(k->get());
    }
    if (!text.empty()) name.push_back({language.alias, text});
  }
  if (name.empty()) {
    // A position without a text anywhere (a picture alone) is named by its place.
    std::string place = chapter < 0       ? App::ProductName()
                        : subChapter < 0  ? "chapter " + std::to_string(chapter + 1)
                        : casePanel < 0   ? "subchapter " + std::to_string(subChapter + 1)
                                          : "case " + std::to_string(casePanel + 1);
    name.push_back({Run().language.empty() ? std::string("und") : Run().language, place});
  }
  return name;
}

// The setter at a position in the language being played (or the first).
const ContentSetter* CurrentCase(int chapter, int subChapter, int casePanel) {
  const CourseTrees& trees = Trees();
  const LanguageTree* tree = trees.languages.empty() ? nullptr : &trees.languages.front();
  for (const LanguageTree& language : trees.languages)
    if (language.alias == Run().language) tree = &language;
  if (!tree) return nullptr;
  const ChapterEntry* c = At(tree->chapters, chapter);
  const SubChapterEntry* s = c ? At(c->subs, subChapter) : nullptr;
  const Ref<ContentSetter>* k = s ? At(s->cases, casePanel) : nullptr;
  return k ? k->get() : nullptr;
}

// --- Actor

XapiAgent Actor() {
  XapiAgent agent;
  const std::string& home = Servers::Account();
  if (!LoginPanel::UserId.empty()) {
    std::string email;
    if (const LoginPanel* login = Trees().login.get())
      email = login->useEncryption ? LoginPanel::DecryptData(login->Email) : login->Email;
    if (email.find('@') != std::string::npos && email.find_first_of(" \t\n:") == std::string::npos) {
      agent.mbox = "mailto:" + email;
      return agent;
    }
    agent.account = XapiAccount{home, LoginPanel::UserId};
    return agent;
  }
  Preferences& prefs = Prefs();
  std::string id = prefs.GetString(kAnonymousIdKey);
  if (id.empty()) {
    id = NewUuid();
    prefs.SetString(kAnonymousIdKey, id);
  }
  agent.account = XapiAccount{home, id};
  return agent;
}

// --- Activity, Context

std::string ActivityBase() {
  const CourseTrees& trees = Trees();
  if (trees.course && !trees.course->activityBase.empty()) {
    std::string base = trees.course->activityBase;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
  }
  const std::string id =
      trees.course && !trees.course->courseId.empty() ? trees.course->courseId : "course";
  return "urn:courseplay:" + id;
}

XapiActivity Reference(std::string id) {
  XapiActivity a;
  a.id = std::move(id);
  return a;
}

XapiActivity Activity(int chapter, int subChapter, int casePanel, const std::string& type,
                      std::optional<std::string> interaction = std::nullopt) {
  XapiActivity a = Reference(ActivityId(chapter, subChapter, casePanel));
  a.definition = XapiDefinition{NameOf(chapter, subChapter, casePanel), kXapiActivityTypeBase + type,
                                std::move(interaction)};
  return a;
}

// Parents: the next level up; grouping: the levels above that.
std::optional<XapiContextActivities> Parents(int chapter, int subChapter, int casePanel) {
  if (chapter < 0) return std::nullopt;
  XapiContextActivities c;
  std::vector<XapiActivity> above;
  above.push_back(Reference(ActivityId()));
  if (subChapter >= 0) above.push_back(Reference(ActivityId(chapter)));
  if (casePanel >= 0) above.push_back(Reference(ActivityId(chapter, subChapter)));
  c.parent = std::vector<XapiActivity>{above.back()};
  above.pop_back();
  if (!above.empty()) c.grouping = std::move(above);
  return c;
}

// --- Make

bool Sending() {
  return !LrsStatementsUrl().empty();
}

void Make(const std::string& verb, XapiActivity object,
          std::optional<XapiContextActivities> parents, std::optional<XapiResult> result) {
  XapiStatement s;
  s.id = NewUuid();
  s.timestamp = XapiTimestampNow();
  s.actor = Actor();
  s.verb = AdlVerb(verb);
  s.object = std::move(object);
  s.result = std::move(result);
  s.context.registration = Registration();
  s.context.language = Run().language.empty() ? std::string("und") : Run().language;
  s.context.contextActivities = std::move(parents);
  OutboxPost post;
  post.url = LrsStatementsUrl();
  post.fields = {{"statement", ToJson(s)}};
  post.target = kXapiTarget;
  Log::Info("xapi: " + verb + " " + s.object.id + " " + s.id);
  (void)Outbox::Get().Post(std::move(post));
}

std::optional<XapiScore> Score(int raw, int min, int max) {
  if (max <= min) return std::nullopt;
  XapiScore score;
  score.raw = std::min(std::max(raw, min), max);
  score.min = min;
  score.max = max;
  if (min >= 0) score.scaled = static_cast<float>(score.raw) / static_cast<float>(max);
  return score;
}

// Completed, then passed or failed: the lowest badge level fails, the others pass.
void Finished(int chapter, int subChapter, const std::string& type, int played, int total,
              int badgeLevel) {
  XapiResult result;
  result.score = Score(played, 0, total);
  result.success = badgeLevel > 0;
  result.completion = true;
  Make("completed", Activity(chapter, subChapter, -1, type), Parents(chapter, subChapter, -1),
       result);
  Make(badgeLevel > 0 ? "passed" : "failed", Activity(chapter, subChapter, -1, type),
       Parents(chapter, subChapter, -1), result);
}

}  // namespace

const std::string& Registration() {
  RunState& run = Run();
  if (run.registration.empty()) run.registration = NewUuid();
  return run.registration;
}

std::string ActivityId(int chapter, int subChapter, int casePanel) {
  std::string id = ActivityBase();
  if (chapter >= 0) id += "/chapter/" + std::to_string(chapter + 1);
  if (chapter >= 0 && subChapter >= 0) id += "/subchapter/" + std::to_string(subChapter + 1);
  if (chapter >= 0 && subChapter >= 0 && casePanel >= 0)
    id += "/case/" + std::to_string(casePanel + 1);
  return id;
}

void RegisterXapiValues() {
  ProcessWideValues().Add("xapi.Run", ValueLifetime::Run,
                          [] { Run() = RunState{}; });
}

void CourseStarted(const std::string& languageAlias) {
  Run().language = languageAlias;
  if (!Sending() || Run().initialized) return;
  Run().initialized = true;
  Make("initialized", Activity(-1, -1, -1, "course"), std::nullopt, std::nullopt);
}

void CaseShown(const ContentSetter& setter, int chapter, int subChapter, int casePanel) {
  if (!Sending()) return;
  const CaseKind* kind = setter.KindDescription();
  if (kind && !kind->interaction.empty()) return;  // an answer says more, when it comes
  Make("experienced", Activity(chapter, subChapter, casePanel, "media"),
       Parents(chapter, subChapter, casePanel), std::nullopt);
}

void Answered(const XapiAnswer& answer) {
  if (!Sending()) return;
  const GameData* at = GameData::Instance();
  const int c = at->ChapterIndex, s = at->SubChapterIndex, k = at->ContentPanelIndex;
  const ContentSetter* setter = CurrentCase(c, s, k);
  const CaseKind* kind = setter ? setter->KindDescription() : nullptr;
  const std::string interaction =
      kind && !kind->interaction.empty() ? kind->interaction : std::string("other");
  XapiResult result;
  if (answer.raw) result.score = Score(*answer.raw, answer.min, answer.max);
  result.success = answer.success;
  result.response = answer.response;
  Make("answered", Activity(c, s, k, "cmi.interaction", interaction), Parents(c, s, k), result);
}

void SubChapterCompleted(int chapter, int subChapter, int badgeLevel) {
  if (!Sending()) return;
  int played = 0, total = 0;
  if (SaveGameProgress* progress = SaveGameProgress::Instance())
    for (const auto& entry : progress->chapters)
      if (entry.index == chapter)
        for (const auto& sub : entry.subChapters)
          if (sub.index == subChapter) played = sub.playedScore, total = sub.totalScore;
  // The level of this score on the subchapter's badge: the level the flow
  // controller was given is the last one computed, which the first chapter
  // (whose subchapters are not marked complete) never updates.
  if (SubChapterButton* button = SubChapterButton::ClickedSubChapter.get())
    if (auto* badge =
            button->gameObject()->GetComponentInChildren<SubChapterBadge>(IncludeInactive::Yes))
      if (const int level = badge->LevelFor(played, total); level >= 0) badgeLevel = level;
  Finished(chapter, subChapter, "lesson", played, total, badgeLevel);
}

void ChapterCompleted(int chapter, int badgeLevel) {
  if (!Sending()) return;
  int played = 0, total = 0;
  if (SaveGameProgress* progress = SaveGameProgress::Instance())
    for (const auto& entry : progress->chapters)
      if (entry.index == chapter)
        for (const auto& sub : entry.subChapters) played += sub.playedScore, total += sub.totalScore;
  Finished(chapter, -1, "module", played, total, badgeLevel);
}

void CourseCompleted() {
  if (!Sending()) return;
  XapiResult result;
  result.completion = true;
  Make("completed", Activity(-1, -1, -1, "course"), std::nullopt, result);
}

void Terminated() {
  if (!Sending() || !Run().initialized) return;
  Make("terminated", Activity(-1, -1, -1, "course"), std::nullopt, std::nullopt);
}

}  // namespace xapi
}  // namespace cp
