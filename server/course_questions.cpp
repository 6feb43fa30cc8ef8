/*
 * Extracts the questions of a course, with the answers marked right, and stores them as one
 * application's rows in the database. The course is loaded together with a scene into the shared
 * engine, where each language's content tree is switched on, read and switched off again in turn.
 * Questions come from the content panels of a tree first and from its survey entries after, and
 * that order becomes their stored position. Saving starts only when the whole course has been
 * read, and it replaces the application's earlier questions in one transaction.
 */
#include "course_questions.h"

#include <filesystem>

#include "answers/five_stars.h"
#include "answers/free_text.h"
#include "flow/content_tree.h"
#include "language/screen_labels.h"
#include "loader/scene_loader.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/ui/elements.h"
#include "quiz/quiz_setters.h"
#include "registration.h"
#include "service.h"
#include "survey/survey_panels.h"
#include "survey/survey_setter.h"

namespace cp::server {
namespace {

namespace fs = std::filesystem;

// The player's default scene: installed beside this program, else the
// source tree's.
std::string DefaultScenePath() {
  // With an error code the filesystem calls report failure instead of throwing, and a failure
  // leads to the fallback path.
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Two levels up from the program: /opt/app/bin/server looks for
    // /opt/app/share/courseplay/scene.yaml.
    const fs::path installed = self.parent_path().parent_path() / "share/courseplay/scene.yaml";
    if (fs::exists(installed, ec)) return installed.string();
  }
  return CP_DEFAULT_SCENE;
}

// Line ends are removed, not replaced by spaces, so "a\nb" becomes "ab". Right answers must
// contain none, because JoinLines() separates them with one.
std::string WithoutLineEnds(std::string text) {
  std::erase(text, '\n');
  std::erase(text, '\r');
  return text;
}

// The first option of that name wins. A missing option and one with an empty value look the same
// to the caller.
std::string Option(const Options& options, const char* name) {
  for (const auto& [k, v] : options)
    if (k == name) return v;
  return {};
}

// A configured field of a component, read through its description (the
// image quiz keeps its question and answers private); null when the
// component has no such field.
template <class T>
const T* DescribedField(const Component& c, std::string_view field, Kind kind) {
  const TypeInfo* type = c.type();
  const FieldDesc* f = type ? type->FindField(field) : nullptr;
  // This check is what makes the cast below valid, so the caller has to pass the kind that belongs
  // to T. For a list it does not cover the element type, which the caller must know.
  if (!f || !f->type || f->type->kind != kind) return nullptr;
  // The accessor takes a mutable component; constness is dropped for that call and put back on the
  // result.
  return static_cast<const T*>(f->access(const_cast<Component*>(&c)));
}

std::string DescribedText(const Component& c, std::string_view field) {
  const auto* text = DescribedField<std::string>(c, field, Kind::String);
  return text ? *text : std::string();
}

std::string FirstText(const Ref<GameObject>& object) {
  const Text* text = object ? object->GetComponentInChildren<Text>(IncludeInactive::Yes) : nullptr;
  return text ? text->text : std::string();
}

// A scene's text as a learner of the language reads it: the language's
// screen label for it, else the scene's own (French) text.
std::string Labelled(const GameObject& root, const std::string& sceneText) {
  // The comparison is exact, so the scene's text has to come here with its line ends still in it;
  // they are removed afterwards.
  if (const auto* labels = root.GetComponent<ScreenLabels>())
    for (const ScreenLabel& label : labels->labels)
      if (label.scene == sceneText) return label.text;
  return sceneText;
}

// The survey entries whose question is the scene's (the questionnaire and the
// input panels, which post their own configured number): one row per panel.
struct ScenePanelQuestion {
  int64_t questionId = 0;
  std::string sceneText;
  bool input = false;  // the input panel's; else the questionnaire's
};

// Inactive objects are included because ReadCourseQuestions() has switched off the roots that hold
// no course tree before this runs.
std::vector<ScenePanelQuestion> SurveyPanelQuestions(const Scene& scene) {
  std::vector<ScenePanelQuestion> out;
  for (const auto& root : scene.roots()) {
    for (const auto* p : root->GetComponentsInChildren<QuestionnairePanel>(IncludeInactive::Yes))
      out.push_back({p->questionId, FirstText(p->question), false});
    for (const auto* p : root->GetComponentsInChildren<InputPanel>(IncludeInactive::Yes))
      out.push_back({p->questionId, FirstText(p->question), true});
  }
  return out;
}

// Appends one language's questions to the list and leaves what other trees added. A root without a
// content tree adds nothing.
void ReadTree(const GameObject& root, const std::string& language,
              const std::vector<ScenePanelQuestion>& panels, std::vector<CourseQuestion>* out) {
  const auto* tree = root.GetComponent<MainSetter>();
  if (!tree) return;
  for (const auto& chapter : tree->chapterSetters) {
    if (!chapter) continue;
    for (const auto& sub : chapter->subChapters) {
      if (!sub) continue;
      for (const auto& c : sub->contentPanels) {
        if (!c) continue;
        CourseQuestion q;
        q.language = language;
        q.chapterIndex = chapter->ChapterIndex;
        q.subchapterIndex = sub->SubChapterIndex;
        q.chapterName = chapter->caseName;
        q.subchapterName = sub->subChapterName;
        const GameObject& o = *c->gameObject();
        // Tested on the panel component itself, while the setters below are looked up on its
        // object; a panel can therefore match both.
        const auto* authored = dynamic_cast<const AuthoredQuestion*>(c.get());
        // The first match decides the kind, so the order of these branches matters. This one sets
        // no text: that comes from the authored part further down, and without it the panel is
        // dropped as having no question.
        if (const auto* v2 = o.GetComponent<QuizPanelSetter_V2>()) {
          q.kind = "response";
          q.questionId = v2->GetId();
        } else if (const auto* text = o.GetComponent<FreeTextSetter>()) {
          q.kind = "posted";
          q.questionId = text->GetId();
          q.question = text->question;
        } else if (const auto* stars = o.GetComponent<FiveStarsSetter>()) {
          q.kind = "posted";
          q.questionId = stars->GetId();
          q.question = stars->questionText;
        } else if (authored) {
          q.kind = "quiz";
        } else if (const auto* slider = o.GetComponent<QuizSliderSetter>()) {
          // Its record names the panel's text, never the position chosen:
          // no answer of it can be judged.
          q.kind = "slider";
          q.question = slider->questionText;
        } else if (const auto* images = o.GetComponent<QuizImagesSetter>()) {
          q.kind = "quiz";
          q.question = DescribedText(*images, "questionText");
          // The pictures are recorded by the text shown under each.
          using Answers = std::vector<QuizImagesSetter::QuizImageContent>;
          if (const auto* answers = DescribedField<Answers>(*images, "answers", Kind::List))
            for (const auto& answer : *answers)
              if (answer.isCorrect) q.rightAnswers.push_back(WithoutLineEnds(answer.textForDatabase));
        } else if (c->GetIsQuiz()) {  // a scored quiz of another kind, known by its text
          // The numeric id keeps its default here, as this kind is identified by its text.
          q.kind = "quiz";
          q.question = DescribedText(*c, "questionText");
        } else {
          // Panels that ask nothing are left out entirely.
          continue;
        }
        // Runs for any authored panel, whichever branch set its kind, and its question text
        // replaces one found there.
        if (authored) {
          if (authored->questionSetter) q.question = authored->questionSetter->text;
          for (const auto& answer : authored->answersSetter) {
            // The mark sits on the same object as the answer's text. An answer without a mark
            // counts as not right.
            const auto* mark = answer ? answer->gameObject()->GetComponent<QuizAnswerSetter>()
                                      : nullptr;
            if (mark && mark->isCorrect) q.rightAnswers.push_back(WithoutLineEnds(answer->text));
          }
        }
        q.question = WithoutLineEnds(q.question);
        // A panel whose text is empty gives no row, even when it has an id or right answers.
        if (!q.question.empty()) out->push_back(std::move(q));
      }
    }
  }
  // Survey entries: the rating entries carry their question in the course;
  // the questionnaire and input entries show the scene's panel, whose
  // question this language's screen labels translate.
  const auto survey = [&](int64_t id, const std::string& text) {
    if (text.empty()) return;
    CourseQuestion q;
    q.language = language;
    q.kind = "survey";
    q.questionId = id;
    q.question = WithoutLineEnds(text);
    out->push_back(std::move(q));
  };
  // Record which of the two panel entries this tree contains; the scene's panels are shared by all
  // languages, and a course need not use both.
  bool questionnaire = false, input = false;
  for (const MainSurvey* entry : root.GetComponentsInChildren<MainSurvey>(IncludeInactive::Yes)) {
    questionnaire = questionnaire || dynamic_cast<const QuestionnaireSetter*>(entry);
    input = input || dynamic_cast<const InputSetter*>(entry);
    // Only rating entries hold their own question; the other two are covered by the flags just
    // set.
    if (!entry->gameObject()->GetComponent<FiveStarsSetter>()) continue;
    const Text* text = entry->gameObject()->GetComponentInChildren<Text>(IncludeInactive::Yes);
    if (text) survey(entry->questionId, text->text);
  }
  // A tree with an input entry but no questionnaire gets rows for the input panels alone.
  for (const ScenePanelQuestion& panel : panels)
    if (panel.input ? input : questionnaire)
      survey(panel.questionId, Labelled(root, panel.sceneText));
}

}  // namespace

// The separator goes in only once there is some text: "a" and "b" give "a\nb", while an empty
// first line leaves no trace.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += (text.empty() ? "" : "\n") + l;
  return text;
}

// Returns false with at least one error in the list. It replaces the engine's current scene and
// resets the engine at the end, so it must not run beside other users of that engine.
bool ReadCourseQuestions(const std::string& scenePath, const std::string& coursePath,
                         std::vector<CourseQuestion>* out, std::vector<std::string>* errors) {
  RegisterAllComponents();
  std::unique_ptr<Scene> loaded = LoadSceneAndCourse(scenePath, coursePath, *errors);
  if (!loaded) {
    // A load that fails without giving a reason still has to leave the caller something to report.
    if (errors->empty()) errors->push_back(coursePath + ": the course could not be loaded");
    return false;
  }
  // Only the content trees run: the scene's screens and managers stay off,
  // so that nothing of the player (its preferences, its files) is touched.
  std::vector<GameObject*> trees;
  // Has to happen before the scene starts, or the other roots would start with it. The pointers
  // kept here stay good when the scene is handed to the engine, since the objects themselves do
  // not move.
  for (const auto& root : loaded->roots()) {
    if (root->GetComponent<MainSetter>())
      trees.push_back(root.get());
    else
      root->SetActive(false);
  }
  Engine::Get().SetScene(std::move(loaded));
  Scene& scene = *Engine::Get().scene();
  scene.Start();
  const std::vector<ScenePanelQuestion> panels = SurveyPanelQuestions(scene);
  for (GameObject* root : trees) {
    // Must come before ReadTree(), which reads the chapter and question numbers.
    root->SetActive(true);  // numbers the tree
    std::string language = root->name;
    // Cuts the seven characters of the prefix: "Course French" gives "French", and a name without
    // the prefix is used whole.
    if (language.starts_with("Course ")) language = language.substr(7);
    ReadTree(*root, language, panels, out);
    root->SetActive(false);
  }
  // The tree pointers lead into the scene, so nothing uses them after this.
  Engine::Get().Reset();
  return true;
}

// Returns 0 on success and 1 on failure, with a message for the user either way.
int AddCourse(Database& db, const std::vector<std::string>& words, const Options& options,
              std::string* message) {
  std::string course = Option(options, "course");
  // The file is the third word, after "courses" and "add"; the named option takes precedence over
  // it.
  if (course.empty() && words.size() == 3) course = words[2];
  if (course.empty() || words.size() > 3) {
    *message = "courses add: expected a course file (courses add FILE [--app APP_NAME] [--scene "
               "SCENE])";
    return 1;
  }
  std::string scenePath = Option(options, "scene");
  if (scenePath.empty()) scenePath = DefaultScenePath();
  // The application: named, or the only one registered.
  const std::string appName = Option(options, "app");
  SqlResult apps = db.With([&](SqlConnection& c) {
    return appName.empty() ? c.Run("SELECT app_id, name FROM applications ORDER BY app_id")
                           : c.Run("SELECT app_id, name FROM applications WHERE name = $1",
                                   {appName});
  });
  if (!apps) {
    *message = "courses add: " + apps.error;
    return 1;
  }
  // Exactly one row is required. Without a name, none or several registered applications are
  // refused rather than guessed at; with one, no row means that the name is unknown.
  if (apps.rows.size() != 1) {
    *message = appName.empty()
                   ? "courses add: " + std::to_string(apps.rows.size()) +
                         " applications are registered; name one with --app APP_NAME"
                   : "courses add: unknown application '" + appName + "' (add it with apps add)";
    return 1;
  }
  const int64_t app = std::stoll(*apps.rows[0][0]);
  std::vector<CourseQuestion> questions;
  std::vector<std::string> errors;
  Log::SetStderr(false);  // the loader's problems are reported once, below
  const bool read = ReadCourseQuestions(scenePath, course, &questions, &errors);
  // Switched back on before the result is looked at, so that a failed read does not leave the log
  // silent.
  Log::SetStderr(true);
  // Nothing in the database has changed yet, so a course with errors leaves the saved questions as
  // they were.
  if (!read) {
    *message = "courses add: " + course + " has errors:";
    for (const std::string& e : errors) *message += "\n  " + e;
    return 1;
  }
  // Deleting and inserting form one transaction: either the whole new list replaces the old one,
  // or the old one stays. A course without questions is valid and clears the list.
  SqlResult r = db.With([&](SqlConnection& c) {
    SqlResult step = c.Begin();
    if (step) step = c.Run("DELETE FROM course_questions WHERE app_id = $1", {app});
    // Numbers the rows from 0 in reading order.
    int64_t position = 0;
    for (const CourseQuestion& q : questions) {
      // The first failure ends the loop and stays in the result, so the error reported is the one
      // that stopped the work.
      if (!step) break;
      step = c.Run(
          "INSERT INTO course_questions (app_id, position, language, kind, question_id, "
          "chapter_index, chapter_name, subchapter_index, subchapter_name, question, "
          "right_answers) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
          {app, position++, q.language, q.kind, q.questionId, int64_t{q.chapterIndex},
           q.chapterName, int64_t{q.subchapterIndex}, q.subchapterName, q.question,
           JoinLines(q.rightAnswers)});
    }
    if (step) step = c.Commit();
    // Also undoes a failed commit. The result of the rollback is not kept, which preserves the
    // original error.
    if (!step) c.Rollback();
    return step;
  });
  if (!r) {
    *message = "courses add: " + r.error;
    return 1;
  }
  *message = "course " + course + " saved for " + apps.rows[0][1].value_or("") + ": " +
             std::to_string(questions.size()) + " question(s)";
  return 0;
}

}  // namespace cp::server
