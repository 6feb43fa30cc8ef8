#include "player.h"

#include <SDL_ttf.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <limits>
#include <sstream>

#include "audio_output.h"
#include "command_line.h"
#include "course_check.h"
#include "file_watcher.h"
#include "image_library.h"
#include "platform/app.h"
#include "platform/credentials.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/outbox.h"
#include "platform/preferences.h"
#include "platform/process_values.h"
#include "platform/record_file.h"
#include "platform/reflection.h"
#include "platform/speech/speech.h"
#include "platform/text/fonts.h"
#include "platform/ui/animator.h"
#include "platform/worker.h"
#include "script.h"

#include "aloud/read_aloud.h"
#include "flow/content_tree.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "flow/ui_activator.h"
#include "language/language_button.h"
#include "loader/case_kind.h"
#include "loader/course_loader.h"
#include "loader/scene_dump.h"
#include "loader/scene_loader.h"
#include "registration.h"
#include "xapi/learning_record.h"
#include "xapi/lrs.h"

namespace cp::player {

// ---------------------------------------------------------------------------
// Content.

namespace {
void StartInEngine(std::unique_ptr<Scene> scene) {
  // The scene is the engine's before it starts, so that creation and start
  // steps can reach it.
  Engine::Get().SetScene(std::move(scene));
  Engine::Get().scene()->Start();
}
}  // namespace

bool LoadIntoEngine(const std::string& scenePath, const std::string& coursePath,
                    std::vector<std::string>& errors, std::vector<std::string>* warnings) {
  std::unique_ptr<Scene> scene = LoadSceneAndCourse(scenePath, coursePath, errors, warnings);
  if (!scene) {
    if (errors.empty()) errors.push_back(scenePath + ": the scene could not be loaded");
    return false;
  }
  StartInEngine(std::move(scene));
  return true;
}

// ---------------------------------------------------------------------------
// Log file.

FileLogSink::~FileLogSink() {
  if (file_) {
    Log::RemoveSink(this);
    std::fclose(file_);
  }
}

bool FileLogSink::Open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) return false;
  Log::AddSink(this);
  return true;
}

void FileLogSink::Write(LogLevel level, std::string_view text) {
  if (!file_) return;
  std::fprintf(file_, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(text.size()),
               text.data());
  std::fflush(file_);
}

// ---------------------------------------------------------------------------
// Tree dump.

// The loader's dump shows every configured field as the scene file has it.
std::string DescribeTree(const Scene& scene) {
  return DumpTree(scene);
}

// ---------------------------------------------------------------------------
// Start-up.

Player::Player(Options options) : options_(std::move(options)) {}

Player::~Player() {
  if (statsHook_) Engine::Get().RemoveFrameHook(statsHook_);
  if (drawHook_) Engine::Get().RemoveFrameHook(drawHook_);
  renderer_.reset();
  Engine::Get().Reset();
  // The voice's thread feeds the audio device: it ends before SDL does.
  Speech::Get().Shutdown();
  Speech::Get().SetSink(nullptr);
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (surface_) SDL_FreeSurface(surface_);
  if (window_) SDL_DestroyWindow(window_);
  if (TTF_WasInit()) TTF_Quit();
  QuitImages();
  if (sdlStarted_) SDL_Quit();
  if (!scriptDataDir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(scriptDataDir_, ec);
  }
}

namespace {
// Seconds of real time scripted play waits at most for the files read ahead.
constexpr double kReadAheadWaitSeconds = 10.0;

bool IsReadableFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}
}  // namespace

bool Player::Start() {
  auto fail = [](const std::string& why) {
    std::cerr << "courseplay: " << why << "\n";
    return false;
  };
  // An installed player brings its fonts with its content.
  if (std::error_code ec; std::filesystem::exists(ContentDir() + "/fonts/DejaVuSans.ttf", ec))
    SetDefaultFontFolder(ContentDir() + "/fonts");
  if (!options_.logFile.empty() && !logFile_.Open(options_.logFile))
    return fail("cannot write the log file '" + options_.logFile + "'");
  if (!IsReadableFile(options_.scene)) return fail("scene file '" + options_.scene + "' not found");
  if (!options_.course.empty() && !IsReadableFile(options_.course))
    return fail("course file '" + options_.course + "' not found");

  if (!options_.script.empty()) {
    // Checked before anything is loaded, so a typo costs nothing.
    std::vector<std::string> errors;
    if (!LoadScript(options_.script, script_, errors)) {
      for (auto& e : errors) std::cerr << e << "\n";
      return fail("the script has errors");
    }
  }

  if (!options_.dataDir.empty()) {
    DataFolder::SetPath(options_.dataDir);
  } else if (!options_.script.empty()) {
    // A script plays in a data folder of its own, never in the learner's.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "courseplay-script-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return fail("cannot make a temporary data folder for the script");
    scriptDataDir_ = pattern;
    DataFolder::SetPath(scriptDataDir_);
  }

  if (!options_.contentServer.empty()) Servers::SetContent(options_.contentServer);
  if (!options_.accountServer.empty()) Servers::SetAccount(options_.accountServer);
  if (!options_.trainingServer.empty()) Servers::SetTraining(options_.trainingServer);
  // The command line refuses such addresses; the build's settings are said
  // at the start, and the login and the survey's posts then refuse them.
  for (const auto& [role, address] : {std::pair{"the account server", Servers::Account()},
                                      std::pair{"the training server", Servers::Training()}})
    if (std::string why; !Servers::MayReceiveCredentials(role, address, why))
      Log::Error("settings: " + why + "; nothing that carries the password is sent there");
  if (!options_.lrs.empty())
    if (std::string why; !ConfigureLrs(options_.lrs, options_.lrsAuth, why)) return fail(why);
  if (options_.seed) Random::Seed(*options_.seed);
  RegisterAllComponents();

  // Starting up overlaps: a thread of its own takes the data folder and loads
  // the content while SDL starts and the window opens. Until it is joined it
  // is the only thread that writes log lines (opening the window writes none).
  const std::string scenePath = options_.scene, coursePath = options_.course;
  const bool scripted = Scripted();
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  std::promise<std::string> lockPromise;  // why the data folder is refused; empty: it is ours
  std::future<std::string> lockRefused = lockPromise.get_future();
  std::future<std::unique_ptr<Scene>> content = std::async(std::launch::async, [&] {
    // Each course keeps its files in a folder of its own beneath the data folder.
    if (!coursePath.empty())
      DataFolder::SetPath(DataFolder::Path() + "/" + CourseFolderName(coursePath));
    // One player per data folder: a second one would tear the first one's files.
    // A folder that cannot be written lets the learner play, with a notice.
    std::string message;
    const bool inUse = DataFolder::Lock(message) == DataFolder::LockResult::InUse;
    lockPromise.set_value(inUse ? message : std::string());
    if (inUse) return std::unique_ptr<Scene>();
    if (scripted) log_ = std::make_unique<LogCapture>();
    // The preferences store is opened (made, in a new folder) here, not by
    // the first frame that reads a setting: its file is flushed to the disk.
    (void)Prefs();
    // Each problem is shown once, in the checker's form; the log's copy stays quiet.
    Log::SetStderr(false);
    return LoadSceneAndCourse(scenePath, coursePath, errors, &warnings);
  });
  // Joins the content's thread; the log goes to the terminal again.
  auto joinContent = [&content] {
    std::unique_ptr<Scene> scene = content.get();
    Log::SetStderr(true);
    return scene;
  };
  std::string videoError;
  const bool videoStarted = options_.offscreen || StartVideo(videoError);
  // A second player stops here, before it opens a window.
  if (std::string refused = lockRefused.get(); !refused.empty()) {
    (void)joinContent();
    return fail(refused);
  }
  if (!videoStarted) {
    (void)joinContent();
    std::cerr << videoError;
    return false;
  }
  const bool opened = options_.offscreen ? OpenOffscreen() : OpenWindow();
  std::unique_ptr<Scene> scene = joinContent();
  if (!opened) return false;
  if (options_.fullscreen && window_) ToggleFullscreen();

  renderer_ = std::make_unique<Renderer>(sdl_);
  input_.onToggleFullscreen = [this] { ToggleFullscreen(); };
  // Read aloud: F2 reads the shown case or screen, Escape stops a reading.
  Speech::Get().SetSink(std::make_shared<SdlAudioOutput>());
  input_.onReadAloud = [] {
    if (ReadAloud* reader = ReadAloud::Instance()) reader->ReadOrStopShown();
  };
  input_.onEscape = [] {
    ReadAloud* reader = ReadAloud::Instance();
    return reader && reader->Stop();
  };
  // Saves and posts go to the worker from here on; a window's event wait
  // hears when one is done.
  if (window_) {
    wakeEvent_ = SDL_RegisterEvents(1);
    const uint32_t wake = wakeEvent_;
    Worker::Get().Start([wake] {
      if (wake == static_cast<uint32_t>(-1)) return;
      SDL_Event e{};
      e.type = wake;
      SDL_PushEvent(&e);
    });
  } else {
    Worker::Get().Start();
  }
  // Said once at the start, off the frame (a session bus may take seconds to
  // answer): without a credential store no password outlives the run.
  Worker::Get().Queue("", [] {
    std::string why;
    const bool reachable = CredentialStoreReachable(why);
    return [reachable, why] {
      if (!reachable)
        Log::Warning("credentials: no credential store can be reached (" + why +
                     "): passwords are not kept on this device; answers waiting for one are "
                     "sent after the learner's next login");
    };
  });
  // Scripted frames run back to back, faster than real time: each lasts until
  // the next one starts, and before each the files read ahead in the frames
  // before are let finish, as a learner's pace would let them (a wait that
  // is no frame).
  if (Scripted())
    statsHook_ = Engine::Get().AddFrameHook([this] {
      stats_.EndFrame();
      (void)WaitForReadsAhead(kReadAheadWaitSeconds);
      stats_.BeginFrame();
    });
  // --draw-every-frame: each scripted frame ends with its drawing, so that
  // the frame statistics hold what a learner's display would show.
  if (Scripted() && options_.drawEveryFrame) {
    renderer_->SetFirstFrameWaits(false);  // a frame waits for no picture
    drawHook_ = Engine::Get().AddFrameHook(
        [this] {
          if (renderer_ && Engine::Get().scene()) (void)DrawAndPresent(false);
        },
        Engine::HookAt::FrameEnd);
  }

  // App::LoadScene reloads the content (the player has one scene) on a thread,
  // so that the frames go on meanwhile; the engine starts the new scene once
  // it is ready. Scripted play waits for it between two frames: the wait is
  // no frame.
  Engine::Get().SetSceneLoader(
      [scenePath, coursePath](const std::string&) {
        std::vector<std::string> errors;
        std::unique_ptr<Scene> scene = LoadSceneAndCourse(scenePath, coursePath, errors);
        return scene;
      },
      Engine::SceneLoading::OnAThread);
  // A tool's wait between two frames (a load, the saves before an
  // expectation, a screenshot's pictures) counts as no frame.
  Engine::Get().SetWaitObserver([this](bool waiting) {
    if (waiting)
      stats_.EndFrame();
    else
      stats_.BeginFrame();
  });
  const bool loaded = scene != nullptr;
  if (loaded) {
    // Its creation steps' lines stay off the terminal too, as the load's do.
    Log::SetStderr(false);
    StartInEngine(std::move(scene));
    Log::SetStderr(true);
  } else if (errors.empty()) {
    errors.push_back(scenePath + ": the scene could not be loaded");
  }
  PrintProblems(std::cerr, errors, warnings);
  if (!loaded && options_.watch && !options_.offscreen) {
    // Watching: the problems show on screen until the files are mended.
    loadProblems_ = errors;
    StartInEngine(std::make_unique<Scene>("empty"));
  } else if (!loaded) {
    return fail("the content could not be loaded (courseplay --check lists the problems)");
  }
  if (options_.watch) {
    if (loaded) RememberGoodContent();
    WatchContent();
  }
  // Posts left over from an earlier run go out again from the first frame on.
  // A window shows its first frames before: the outbox opens the HTTP client,
  // whose library is loaded off the frame once the player first comes to rest
  // (AtRest), so that a player closed at once does not wait for it.
  if (Scripted()) (void)Outbox::Get();
  if (options_.start) {
    std::string why;
    if (!OpenAt(*options_.start, options_.language, why)) return fail(why);
  }
  App::SetResolutionHandler([this](const App::Resolution& r) {
    if (!window_ || r.width <= 0 || r.height <= 0) return;
    SDL_SetWindowFullscreen(window_, r.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!r.fullScreen) SDL_SetWindowSize(window_, r.width, r.height);
    redraw_ = true;
  });
  lastTicks_ = SDL_GetTicks64();
  nextFrame_ = lastTicks_;
  return true;
}

bool Player::OpenAt(const StartAt& at, const std::string& alias, std::string& why) {
  Engine& engine = Engine::Get();
  Scene* scene = engine.scene();
  std::string where = "--start " + std::to_string(at.chapter) + "/" +
                      std::to_string(at.subChapter) + "/" + std::to_string(at.casePanel) + ": ";
  // The language is chosen as its button would choose it.
  LanguageButton* button = nullptr;
  std::string aliases;
  for (auto& root : scene->roots())
    for (LanguageButton* b : root->GetComponentsInChildren<LanguageButton>(IncludeInactive::Yes)) {
      aliases += (aliases.empty() ? "" : ", ") + b->languageAlias;
      if (b->languageAlias == alias) button = b;
    }
  if (!button) {
    why = "--language " + alias + ": the course has no such language (" +
          (aliases.empty() ? std::string("it has none") : "languages: " + aliases) + ")";
    return false;
  }
  engine.Run(0.5f);  // the scene's own start (the fade lifts)
  button->OnClick();
  engine.Run(0.6f);  // the start panel shows 0.5 s after the choice
  // The tree is numbered once its language is chosen.
  MainSetter* tree = button->newMainSetter.get();
  auto count = [](const auto& list) { return static_cast<int>(list.size()); };
  if (!tree || at.chapter > count(tree->chapterSetters)) {
    why = where + "the course has " + std::to_string(tree ? count(tree->chapterSetters) : 0) +
          " chapters in " + alias;
    return false;
  }
  ChapterSetter* chapter = tree->chapterSetters[at.chapter - 1].get();
  if (!chapter || at.subChapter > count(chapter->subChapters)) {
    why = where + "chapter " + std::to_string(at.chapter) + " has " +
          std::to_string(chapter ? count(chapter->subChapters) : 0) + " subchapters";
    return false;
  }
  SubChapterSetter* sub = chapter->subChapters[at.subChapter - 1].get();
  if (!sub || at.casePanel > count(sub->contentPanels)) {
    why = where + "subchapter " + std::to_string(at.chapter) + "/" + std::to_string(at.subChapter) +
          " has " + std::to_string(sub ? count(sub->contentPanels) : 0) + " cases";
    return false;
  }
  GameData* position = GameData::Instance();
  position->ChapterIndex = at.chapter - 1;
  position->SubChapterIndex = at.subChapter - 1;
  position->ContentPanelIndex = at.casePanel - 1;
  // Straight to the case: no resume jump to the last answer.
  GameManager::CheckContentPanelProgress = true;
  if (UIActivator* registry = UIActivator::Instance())
    UIActivator::ActivateGO(false, registry->startGamePanel.get());
  if (GameManager* flow = GameManager::Instance()) flow->ActivateCasePanel(0);
  engine.Run(0.4f);  // the case shows, and the controls that came with it settle
  Log::Info("opened at " + where.substr(8, where.size() - 10) + " in " + alias);
  return true;
}

namespace {
// A command that plays without a window, as it can be typed: this program's
// own path and the content's tour script.
std::string NoDisplayHint() {
  std::string exe = ExecutablePath();
  if (exe.empty()) exe = "courseplay";
  return "To play without a window, use:\n  '" + exe + "' --offscreen --script '" + ContentDir() +
         "/scripts/tour.txt'\n";
}
}  // namespace

bool Player::StartVideo(std::string& error) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("courseplay: no display available (") + SDL_GetError() + ").\n" +
            NoDisplayHint();
    return false;
  }
  sdlStarted_ = true;
  // Without a display SDL falls back to a driver that draws nowhere; a window
  // there would play unseen for ever. Only an explicit choice of it is honoured.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
      !(chosen && SDL_strcasecmp(chosen, driver) == 0)) {
    error = "courseplay: no display available.\n" + NoDisplayHint();
    return false;
  }
  return true;
}

bool Player::OpenWindow() {
  window_ =
      SDL_CreateWindow(App::ProductName().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       options_.windowWidth, options_.windowHeight, SDL_WINDOW_RESIZABLE);
  if (!window_) {
    std::cerr << "courseplay: cannot open a window (" << SDL_GetError() << ").\n"
              << "To play without a window, use: courseplay --offscreen --script FILE\n";
    return false;
  }
  sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (!sdl_) sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!sdl_) {
    std::cerr << "courseplay: cannot draw into the window (" << SDL_GetError() << ")\n";
    return false;
  }
  SDL_StartTextInput();
  return true;
}

bool Player::OpenOffscreen() {
  // The software renderer draws into a plain surface: no video driver, no display.
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, options_.windowWidth, options_.windowHeight, 32,
                                            SDL_PIXELFORMAT_ARGB8888);
  if (surface_) sdl_ = SDL_CreateSoftwareRenderer(surface_);
  if (!sdl_) {
    std::cerr << "courseplay: cannot create the off-screen surface (" << SDL_GetError() << ")\n";
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Quitting.

namespace {
// Exit status of a run whose progress could not be saved.
constexpr int kExitNotSaved = 3;

// Seconds of real time the player waits at quit for the worker's writes,
// and then for posts in flight.
constexpr double kQuitWaitForWrites = 10.0;
constexpr double kQuitWaitForPosts = 2.0;
// How long the notice of a password no credential store keeps stays up.
constexpr double kCredentialNoticeSeconds = 8.0;
// Presented frames after which the HTTP library is loaded even if the player
// has not come to rest.
constexpr int kFramesBeforeHttpLibrary = 30;

// The run's exit status once it ends as `code`: a run that could not save
// the learner's progress does not end as a success.
int WithSaveProblem(int code) {
  return code == 0 && !DataFolder::WriteProblem().empty() ? kExitNotSaved : code;
}
}  // namespace

void Player::WaitForWorkAtQuit() {
  // The statistics end with the last frame played: the waits of the quit
  // for the disk and the network are no frame a learner sees. Their line is
  // printed once those are done.
  std::string frameSummary;
  if (options_.frameStats) {
    stats_.EndFrame();
    frameSummary = stats_.Summary();
  }
  xapi::Terminated();
  // The files first: every save handed over is written, unless the disk
  // hangs beyond the bound (each file then keeps its old or its new content).
  if (!Worker::Get().Stop(kQuitWaitForWrites))
    Log::Error("the last saves were still being written at quit");
  // Then the posts in flight get a short while, with frames running so that
  // their reply sequences log what came back; what is left stays queued. An
  // outbox not opened in this run is opened for the posts an earlier run
  // left; with none there is nothing to send (nor an HTTP library to load).
  if (httpLoaded_ || Scripted() || DataFolder::Exists(Outbox::kFileName)) {
    Outbox::Get().Pump();
    Outbox::Get().Drain(kQuitWaitForPosts, [] { Engine::Get().Tick(Engine::kFixedStep); });
  }
  if (options_.frameStats) std::cout << frameSummary << std::endl;
}

void Player::ShowSaveProblem() {
  if (!renderer_) return;
  // The notice band: the content's load problems (--watch), a data folder
  // that cannot be written, and a password that no credential store keeps.
  std::string notice;
  for (const std::string& e : loadProblems_) notice += FormatProblem(e, true) + "\n";
  const std::string& problem = DataFolder::WriteProblem();
  if (!problem.empty())
    notice += "Attention : votre progression n'est pas enregistrée.\n" + problem + "\n";
  // A password that is not kept is said for a while, not for the whole run:
  // the band covers the top of the screen.
  const double now = Engine::Get().clock().Time();
  if (CredentialNoticeNumber() != credentialNoticeSeen_) {
    credentialNoticeSeen_ = CredentialNoticeNumber();
    credentialNoticeUntil_ = now + kCredentialNoticeSeconds;
  }
  if (!CredentialNotice().empty() && now < credentialNoticeUntil_)
    notice += CredentialNotice() + "\n";
  while (!notice.empty() && notice.back() == '\n') notice.pop_back();
  renderer_->SetNotice(std::move(notice));
}

void Player::WatchContent() {
  std::vector<std::string> files{options_.scene};
  std::vector<std::string> folders{std::filesystem::path(options_.scene).parent_path().string()};
  if (!options_.course.empty()) {
    files.push_back(options_.course);
    folders.push_back(std::filesystem::path(options_.course).parent_path().string());
  }
  watcher_ = std::make_unique<FileWatcher>();
  watcher_->Watch(std::move(files), std::move(folders));
}

bool Player::CheckForChanges() {
  if (!watcher_ || !watcher_->Changed()) return false;
  Reload();
  return true;
}

void Player::Reload() {
  Engine& engine = Engine::Get();
  // Where the learner is: the language and the case, kept if they still exist.
  std::string alias;
  bool onCase = false;
  if (GameManager* flow = GameManager::Instance()) {
    alias = flow->multiLanguageAlias;
    if (UIActivator* registry = UIActivator::Instance())
      onCase = !alias.empty() && registry->startGamePanel &&
               !registry->startGamePanel->activeInHierarchy() && AnyCasePanelShown();
  }
  const GameData position = *GameData::Instance();
  std::vector<std::string> errors, warnings;
  Log::SetStderr(false);
  std::unique_ptr<Scene> scene =
      LoadSceneAndCourse(options_.scene, options_.course, errors, &warnings);
  Log::SetStderr(true);
  PrintProblems(std::cerr, errors, warnings);
  std::vector<std::string> problems = errors;
  if (!scene) {
    // The learner goes on with the last good version, at the same place; the
    // problems show until they are mended. (The failed load's managers took
    // the single-instance slots, so the last good version is built again.)
    if (problems.empty()) problems.push_back(options_.scene + ": cannot be loaded");
    Log::Warning("reload: the content has errors; the last good version stays on screen");
    errors.clear();
    scene = LoadLastGood(errors);
    if (!scene) {
      loadProblems_ = problems;
      redraw_ = true;
      return;
    }
  } else {
    problems.clear();
    RememberGoodContent();
  }
  loadProblems_ = problems;
  ProcessWideValues().ResetSceneValues();
  engine.SetScene(std::move(scene));
  engine.scene()->Start();
  redraw_ = true;
  if (onCase) {
    std::string why;
    StartAt at{position.ChapterIndex + 1, position.SubChapterIndex + 1,
               position.ContentPanelIndex + 1};
    if (!OpenAt(at, alias, why)) Log::Warning("reload: " + why + "; back to the start");
  }
  Log::Info("reloaded " + options_.course);
}

void Player::RememberGoodContent() {
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  lastGoodScene_ = read(options_.scene);
  lastGoodCourse_ = options_.course.empty() ? std::string() : read(options_.course);
}

std::unique_ptr<Scene> Player::LoadLastGood(std::vector<std::string>& errors) {
  if (lastGoodScene_.empty()) return nullptr;
  auto scene = std::make_unique<Scene>(std::filesystem::path(options_.scene).stem().string());
  SceneLoader loader(*scene);
  Log::SetStderr(false);
  loader.LoadText(lastGoodScene_, options_.scene,
                  std::filesystem::path(options_.scene).parent_path().string());
  if (!options_.course.empty()) LoadCourseText(loader, lastGoodCourse_, options_.course);
  const bool ok = loader.Finish();
  Log::SetStderr(true);
  errors = loader.Errors();
  if (!ok) return nullptr;
  return scene;
}

bool Player::AnyCasePanelShown() const {
  Scene* scene = Engine::Get().scene();
  UIActivator* registry = UIActivator::Instance();
  if (!scene || !registry) return false;
  for (const CaseKind* kind : CaseKinds().All())
    if (Component* panel = registry->CasePanel(*kind);
        panel && panel->gameObject() && panel->gameObject()->activeInHierarchy())
      return true;
  return false;
}

// ---------------------------------------------------------------------------
// Scripted play.

bool Player::Screenshot(const std::string& path, std::string& error) {
  Scene* scene = Engine::Get().scene();
  if (!scene) {
    error = "no scene";
    return false;
  }
  ShowSaveProblem();
  input_.Sync(*scene);
  // Scripted frames run faster than real time, ahead of the threads that
  // rasterize the pictures: the tool waits for this screen's, off the frame.
  Engine& engine = Engine::Get();
  engine.WaitBetweenFrames([&] { (void)renderer_->WaitForScreen(*scene, input_.visuals(), 5.0); });
  renderer_->Draw(*scene, input_.visuals(), true, input_.focusRing());
  // Saving the picture is the tool's work, not a frame's.
  bool ok = false;
  engine.WaitBetweenFrames([&] { ok = renderer_->SavePng(path, error); });
  if (window_) SDL_RenderPresent(sdl_);
  return ok;
}

int Player::RunScripted() {
  Engine& engine = Engine::Get();
  engine.Tick(Engine::kFixedStep);  // the first frame
  int code = 0;
  if (options_.script.empty() && engine.scene()) {
    // Off screen with no script: the one frame is drawn (and saved with --screenshot).
    input_.Sync(*engine.scene());
    renderer_->Draw(*engine.scene(), input_.visuals(), true, input_.focusRing());
  }
  if (!options_.script.empty()) {
    auto afterStep = [this] {
      if (!window_) return;
      SDL_PumpEvents();
      if (drawHook_) return;  // each frame was drawn and presented already
      Scene* s = Engine::Get().scene();
      if (!s) return;
      input_.Sync(*s);
      if (renderer_->Draw(*s, input_.visuals(), false, input_.focusRing())) SDL_RenderPresent(sdl_);
    };
    ScriptOutcome outcome = cp::player::RunScript(
        script_, input_, *log_,
        [this](const std::string& p, std::string& e) { return Screenshot(p, e); }, afterStep);
    if (!outcome.ok) {
      std::cerr << outcome.error << "\n";
      code = 1;
    }
  }
  if (!options_.screenshot.empty()) {
    std::string error;
    if (!Screenshot(options_.screenshot, error)) {
      std::cerr << "courseplay: screenshot " << options_.screenshot << ": " << error << "\n";
      code = 1;
    }
  }
  if (options_.printTree && engine.scene()) std::cout << DescribeTree(*engine.scene());
  WaitForWorkAtQuit();
  return WithSaveProblem(code);
}

// ---------------------------------------------------------------------------
// Interactive play.

Vec2 Player::ToCanvas(int windowX, int windowY) const {
  int winW = 1, winH = 1, outW = 1, outH = 1;
  SDL_GetWindowSize(window_, &winW, &winH);
  SDL_GetRendererOutputSize(sdl_, &outW, &outH);
  float sx = winW > 0 ? static_cast<float>(outW) / winW : 1;
  float sy = winH > 0 ? static_cast<float>(outH) / winH : 1;
  return renderer_->view().ToCanvas({windowX * sx, windowY * sy});
}

namespace {
bool KeyOfEvent(SDL_Keycode sym, Key& key) {
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      key = Key::Enter;
      return true;
    case SDLK_BACKSPACE:
      key = Key::Backspace;
      return true;
    case SDLK_ESCAPE:
      key = Key::Escape;
      return true;
    case SDLK_TAB:
      key = Key::Tab;
      return true;
    case SDLK_SPACE:
      key = Key::Space;
      return true;
    case SDLK_LEFT:
      key = Key::Left;
      return true;
    case SDLK_RIGHT:
      key = Key::Right;
      return true;
    case SDLK_UP:
      key = Key::Up;
      return true;
    case SDLK_DOWN:
      key = Key::Down;
      return true;
    case SDLK_HOME:
      key = Key::Home;
      return true;
    case SDLK_END:
      key = Key::End;
      return true;
    case SDLK_F11:
      key = Key::F11;
      return true;
    case SDLK_F2:
      key = Key::F2;
      return true;
    case SDLK_EQUALS:
    case SDLK_PLUS:
    case SDLK_KP_PLUS:
      key = Key::TextLarger;
      return true;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      key = Key::TextSmaller;
      return true;
    default:
      return false;
  }
}
}  // namespace

void Player::ToggleFullscreen() {
  if (!window_) {
    Log::Info("fullscreen: no window");
    return;
  }
  bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    Log::Warning(std::string("fullscreen cannot be changed: ") + SDL_GetError());
    return;
  }
  full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  Log::Info(full ? "fullscreen: on" : "fullscreen: off");
  redraw_ = true;
}

void Player::HandleEvent(const SDL_Event& e) {
  Scene* scene = Engine::Get().scene();
  switch (e.type) {
    case SDL_QUIT:
      running_ = false;
      return;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        redraw_ = true;
      return;
    default:
      break;
  }
  if (!scene) return;
  // Touches arrive as mouse events too (SDL's default), so one path serves both.
  switch (e.type) {
    case SDL_MOUSEMOTION:
      input_.Move(*scene, ToCanvas(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) input_.Down(*scene, ToCanvas(e.button.x, e.button.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT) input_.Up(*scene, ToCanvas(e.button.x, e.button.y));
      break;
    case SDL_MOUSEWHEEL: {
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      input_.Wheel(*scene, ToCanvas(x, y), e.wheel.preciseX, e.wheel.preciseY);
      break;
    }
    case SDL_TEXTINPUT:
      input_.TextInput(*scene, e.text.text);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      Key key;
      if (!KeyOfEvent(e.key.keysym.sym, key)) break;
      // Ctrl with = (+) or -: the text size, as in browsers.
      if ((e.key.keysym.mod & KMOD_CTRL) != 0 && (key == Key::TextLarger || key == Key::TextSmaller)) {
        if (e.type == SDL_KEYDOWN) input_.KeyDown(*scene, key);
        break;
      }
      if (key == Key::TextLarger || key == Key::TextSmaller) break;
      if (e.type == SDL_KEYUP) {
        input_.KeyUp(*scene, key);
        break;
      }
      // A held key repeats only what repeats sensibly: moving and deleting,
      // never a second activation.
      if (e.key.repeat &&
          (key == Key::Enter || key == Key::Space || key == Key::F11 || key == Key::F2 ||
           key == Key::Escape))
        break;
      input_.KeyDown(*scene, key, (e.key.keysym.mod & KMOD_SHIFT) != 0);
      break;
    }
    default:
      break;
  }
}

bool Player::AtRest() {
  // Two quiet frames: a change a frame brings shows in the next one.
  if (redraw_ || quietFrames_ < 2 || App::QuitRequested()) return false;
  if (Worker::Get().Busy()) return false;
  Engine& engine = Engine::Get();
  // The frame that finds the next scene loaded starts it.
  if (engine.Loading()) return false;
  // The outbox needs the HTTP library, loaded on a thread from the first rest
  // on: the player rests once it is there (a few frames later).
  if (!httpLoaded_) {
    StartLoadingHttpLibrary();
    return false;
  }
  const double now = engine.clock().Time();
  double due = std::min(engine.scheduler().NextDue(now), Outbox::Get().NextDue(now));
  if (due <= now) return false;
  if (Scene* scene = engine.scene())
    for (auto& root : scene->roots()) {
      // A course's content tree holds no animator: it is not walked.
      if (!root->SubtreeHas(Animator::kInSubtree)) continue;
      for (Animator* animator : root->GetComponentsInChildren<Animator>(IncludeInactive::No))
        due = std::min(due, animator->NextTransitionAt());
    }
  if (due <= now) return false;
  // --watch looks at the files from frame to frame.
  if (options_.watch) due = std::min(due, now + 0.5);
  // A reading's end is logged by a frame, a few times a second.
  if (Speech::Get().Speaking()) due = std::min(due, now + 0.25);
  restUntil_ = due;
  return true;
}

void Player::HandleEvents() {
  SDL_Event e;
  if (AtRest()) {
    // Blocks until an event comes or the next timer is due.
    const double wait = restUntil_ - Engine::Get().clock().Time();
    const bool got = std::isinf(wait)
                         ? SDL_WaitEvent(&e) != 0
                         : SDL_WaitEventTimeout(&e, static_cast<int>(std::ceil(wait * 1000))) != 0;
    stats_.WokeUp();
    if (got) HandleEvent(e);
    while (SDL_PollEvent(&e)) HandleEvent(e);
    rested_ = true;
    quietFrames_ = 0;
    nextFrame_ = SDL_GetTicks64();
    return;
  }
  // Sleeps in the event queue until the next frame is due, handling what comes.
  constexpr uint64_t kFrameMs = 1000 / 60;
  for (;;) {
    uint64_t now = SDL_GetTicks64();
    if (now >= nextFrame_) break;
    if (SDL_WaitEventTimeout(&e, static_cast<int>(nextFrame_ - now))) HandleEvent(e);
    stats_.WokeUp();
    while (SDL_PollEvent(&e)) HandleEvent(e);
    if (!running_) return;
  }
  uint64_t now = SDL_GetTicks64();
  nextFrame_ = std::max(nextFrame_ + kFrameMs, now);
}

void Player::Update() {
  stats_.BeginFrame();
  // The HTTP library is loaded: the outbox opens and sends what earlier runs left.
  if (httpLoading_.valid() &&
      httpLoading_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    httpLoading_.get();
    httpLoaded_ = true;
    (void)Outbox::Get();
  }
  uint64_t now = SDL_GetTicks64();
  // --watch: a look at the files twice a second (the rest lasts no longer).
  if (watcher_ && now >= nextWatch_) {
    nextWatch_ = now + 500;
    CheckForChanges();
  }
  // Real time, but a stall (a dragged window) does not jump the game ahead;
  // after a rest the clock catches up whole, so the timer that ended it is due.
  float dt = static_cast<float>(now - lastTicks_) / 1000.0f;
  if (!rested_) dt = std::min(0.1f, dt);
  rested_ = false;
  lastTicks_ = now;
  Engine::Get().Tick(dt);
  if (App::QuitRequested()) running_ = false;
}

void Player::Draw() {
  Scene* scene = Engine::Get().scene();
  if (!scene) return stats_.EndFrame();
  if (DrawAndPresent(redraw_)) {
    quietFrames_ = 0;
    // A player that never rests (a screen that keeps moving) loads it too.
    if (++framesShown_ >= kFramesBeforeHttpLibrary) StartLoadingHttpLibrary();
    if (options_.exitAfterFirstFrame && running_) {
      // A timing from outside stops at this line; the run then ends as a closed window.
      std::cout << "first frame" << std::endl;
      running_ = false;
    }
  } else {
    ++quietFrames_;
  }
  redraw_ = false;
  stats_.EndFrame();
}

void Player::StartLoadingHttpLibrary() {
  if (!httpLoading_.valid() && !httpLoaded_)
    httpLoading_ = std::async(std::launch::async, [] { LoadHttpLibrary(); });
}

bool Player::DrawAndPresent(bool force) {
  Scene& scene = *Engine::Get().scene();
  ShowSaveProblem();
  input_.Sync(scene);
  if (!renderer_->Draw(scene, input_.visuals(), force, input_.focusRing())) return false;
  stats_.Drew();
  if (window_) SDL_RenderPresent(sdl_);
  return true;
}

int Player::Finish() {
  int code = 0;
  if (!options_.screenshot.empty()) {
    std::string error;
    if (!Screenshot(options_.screenshot, error)) {
      std::cerr << "courseplay: screenshot " << options_.screenshot << ": " << error << "\n";
      code = 1;
    }
  }
  if (options_.printTree && Engine::Get().scene())
    std::cout << DescribeTree(*Engine::Get().scene());
  WaitForWorkAtQuit();
  return WithSaveProblem(code);
}

}  // namespace cp::player
