// The exporter: a server-oriented view of the learner's activity (the user
// data), written to "/GameProgressData" + alias + ".json" and posted to the
// content server's "/admin/json.php" in the form field "jsonContent"; and the
// start data, a description of the course's multiple-choice content
// ("/StartData.json").
//
// Index:
//   SetContentForDatabase::Answers, QuizContent, SetCases, UserData, StartData
//   SetContentForDatabase   the records and their operations
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/http.h"
#include "platform/json.h"
#include "platform/object.h"
#include "platform/record_file.h"
#include "platform/reflection.h"
#include "platform/task.h"

namespace cp {

class GameManager;
class MainSetter;
class HomePanel;
class QuizPanel;
class Text;

class SetContentForDatabase : public Component {
 public:
  struct Answers {
    Nullable<std::string> answerText;
    bool isCorrect = false;
    static void Describe(TypeBuilder& t);
    friend bool operator==(const Answers&, const Answers&) = default;
  };

  struct QuizContent {
    Nullable<std::string> question;  // line feeds and carriage returns removed
    int questionId = 0;              // questions the chapter held before this one
    Nullable<std::vector<Answers>> answers;
    static void Describe(TypeBuilder& t);
    // Two questions are equal when their texts are.
    friend bool operator==(const QuizContent& a, const QuizContent& b) {
      return a.question == b.question;
    }
  };

  // One chapter; created with an empty Quizes list (a loaded one may lack it).
  struct SetCases {
    Nullable<std::string> ChapterName;
    int ChapterId = 0;
    std::optional<std::vector<QuizContent>> Quizes = std::vector<QuizContent>{};
    static void Describe(TypeBuilder& t);
    // Two chapters are equal when their names are.
    friend bool operator==(const SetCases& a, const SetCases& b) {
      return a.ChapterName == b.ChapterName;
    }
  };

  struct UserData {
    std::optional<std::string> AppName;
    int UserId = 0;
    int Score = 0;
    std::optional<std::vector<SetCases>> UserProgress;
    static void Describe(TypeBuilder& t);
  };

  struct StartData {
    std::string AppName;
    std::vector<SetCases> StartChapters;
    static void Describe(TypeBuilder& t);
  };

  SetContentForDatabase();
  static SetContentForDatabase* Instance();

  // The start data built last; absent until built. Never changed once built
  // (SetStartContent builds a new one), so a save shares it with the worker.
  std::shared_ptr<const StartData> startData;
  // The user data; an empty record (no name, id 0, score 0, no list) at first.
  // Each chapter's text in UserProgress is kept from one save to the next:
  // code other than this class's operations that changes a chapter in place
  // (or adds one) calls ChapterChanged(its position); code that replaces,
  // shortens or reorders the list calls UserProgressChanged().
  UserData userData;
  // Set whenever a question is added to the user data; nothing reads it.
  static inline bool NewDataToStore = false;

  // The chapter at `position` of userData.UserProgress was changed in place, or added.
  void ChapterChanged(size_t position);
  // userData.UserProgress was replaced, shortened or reordered.
  void UserProgressChanged();
  // Takes the flow controller, the tree, the registry's quiz and home panels,
  // and starts reading the language's user data file ahead, off the frame,
  // for SetContent().
  void SetStartValues();
  // Loads the current language's user data file, or creates fresh user data.
  // Reads the user data ahead, off the frame, for a SetContent to come.
  void ReadUserDataAhead();
  void SetContent();
  void SetStartDataForUserProgress();
  // Registers the current chapter (GameData.ChapterIndex) in the user data.
  void SetInitialCase();
  // Records an answered question under the chapter of TutorialCaseButtonComponent.
  void SetGameProgressQuizes(const std::string& _question, Text* answer);
  // Writes the user data file (when at least one chapter is registered).
  void SaveGameProgress();
  // Writes the user data file and posts the user data to the content server.
  void SendCurrentProgress();
  std::shared_ptr<HttpRequest> SendContentToDatabase(const std::string& url);
  void SendStartData();
  void SetStartContent();
  // The start data as JSON text (not used further).
  std::string SaveJsonDynamically();
  void SaveStartData();
  void SaveJsonOnLocalMemory(const std::string& fileName, const StartData& dataToSave);
  void SaveJsonOnLocalMemory(const std::string& fileName, const UserData& dataToSave);
  [[nodiscard]] bool FileExists(const std::string& fileName) const;
  // Reads the data folder + fileName as a T; nothing when absent or
  // unreadable (an unreadable file is moved aside with a warning). A reading
  // ahead's element texts go to `texts` (see LoadRecordFile).
  template <class T>
  std::optional<T> LoadData(const std::string& fileName, RecordTexts* texts = nullptr);
  // Deletes the user data file and every key of the preferences store.
  void DeleteData();
  // Posts a record (or an array of records) as JSON in the form field
  // "jsonContent" and starts SendData on the request.
  template <class T>
  std::shared_ptr<HttpRequest> SendJsonInForm(const std::string& _url, const T& dataToSend);
  template <class T>
  std::shared_ptr<HttpRequest> SendJsonInForm(const std::string& _url,
                                              const std::vector<T>& dataToSend);
  // Waits for a post's reply and logs it.
  Task SendData(std::shared_ptr<HttpRequest> w);

  // "/GameProgressData" + alias + ".json" with the flow controller's alias.
  [[nodiscard]] std::string UserDataFileName();
  // The product name with "-" and " " replaced by "_", lower-cased.
  [[nodiscard]] static std::string AppNameFromProduct();
  // The content server's JSON endpoint.
  [[nodiscard]] static std::string ContentEndpoint();

  static void Describe(TypeBuilder& t);

 private:
  // Posts through the outbox; `replaces` names a full snapshot (or is empty).
  std::shared_ptr<HttpRequest> PostJson(const std::string& _url, std::string json,
                                        const std::string& replaces = {});
  GameManager* Flow();
  // Makes the text of `data` as ToJson writes it, from a snapshot taken now.
  std::function<std::string()> UserDataText(const UserData& data);

  Ref<GameManager> gameManager;
  Ref<MainSetter> mainSetter;
  Ref<HomePanel> homePanel;
  Ref<QuizPanel> quizPanel;
  std::string url;  // not read: the endpoint is the content server setting
  FormFields form;  // the form of the last post
  // Each chapter's text in the user data as last saved or posted.
  JsonListCache progressJson;
};

// --- templates

template <class T>
std::optional<T> SetContentForDatabase::LoadData(const std::string& fileName, RecordTexts* texts) {
  return LoadRecordFile<T>(fileName, texts);
}

template <class T>
std::shared_ptr<HttpRequest> SetContentForDatabase::SendJsonInForm(const std::string& _url,
                                                                   const T& dataToSend) {
  return PostJson(_url, ToJson(dataToSend));
}

template <class T>
std::shared_ptr<HttpRequest> SetContentForDatabase::SendJsonInForm(
    const std::string& _url, const std::vector<T>& dataToSend) {
  return PostJson(_url, ToJson(dataToSend));
}

}  // namespace cp
