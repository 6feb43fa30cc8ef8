/*
 * Turns text into 16-bit samples through an espeak-ng library bound at run time, and reads texts
 * aloud from a worker thread. Say leaves a text in a single slot and wakes Run, which takes it,
 * synthesizes it without holding the voice's mutex and queues the chunks on the sink. A generation
 * counter tells a running synthesis that it is outdated. Log lines from the worker gather in
 * notes_ until Update writes them. A second mutex, held for a whole synthesis, serializes use of
 * the engine.
 */
#include "platform/speech/speech.h"

#include <espeak-ng/speak_lib.h>

#include "platform/log.h"
#include "platform/runtime_library.h"

namespace cp {

// ---------------------------------------------------------------------------
// espeak-ng, opened on first use.

namespace {

constexpr const char* kEspeakLibrary = "libespeak-ng.so.1";

// The pointers stay null until bound; a non-empty `error` means none of them may be called.
struct Espeak {
  decltype(&espeak_Initialize) initialize = nullptr;
  decltype(&espeak_SetSynthCallback) setSynthCallback = nullptr;
  decltype(&espeak_SetVoiceByName) setVoiceByName = nullptr;
  decltype(&espeak_Synth) synth = nullptr;
  std::string error;  // why it cannot be used
  int sampleRate = 0;
};

// What the callback feeds while one synthesis runs.
struct Feed {
  const SpeechChunk* chunk = nullptr;
  const std::function<bool()>* cancelled = nullptr;
  int rate = 0;
};
// OnSamples finds its Feed here; this works because synchronous synthesis calls back on the thread
// that called espeak_Synth.
thread_local Feed* tFeed = nullptr;

// Returning 1 ends the synthesis, 0 lets it go on. espeak-ng may call with no samples, hence the
// check on `wav` and `count`.
int OnSamples(short* wav, int count, espeak_EVENT*) {
  Feed* feed = tFeed;
  if (!feed) return 1;
  if (*feed->cancelled && (*feed->cancelled)()) return 1;  // stop
  if (wav && count > 0) (*feed->chunk)(wav, static_cast<size_t>(count), feed->rate);
  return 0;
}

std::mutex& EngineMutex() {
  static std::mutex m;
  return m;
}

// Under EngineMutex.
Espeak& Engine() {
  // Runs once per process and keeps its outcome: after a failure, later calls get the same error
  // without another try.
  static Espeak e = [] {
    Espeak s;
    static RuntimeLibrary lib(kEspeakLibrary);
    lib.Bind(s.initialize, "espeak_Initialize");
    lib.Bind(s.setSynthCallback, "espeak_SetSynthCallback");
    lib.Bind(s.setVoiceByName, "espeak_SetVoiceByName");
    lib.Bind(s.synth, "espeak_Synth");
    if (!lib.error().empty()) {
      s.error = lib.error();
      return s;
    }
    // Synchronous: espeak_Synth returns when the text is done, having fed
    // every sample to the callback on this thread. 100 ms chunks.
    s.sampleRate = s.initialize(AUDIO_OUTPUT_SYNCHRONOUS, 100, nullptr, 0);
    if (s.sampleRate <= 0) {
      s.error = "espeak-ng cannot start (is espeak-ng-data installed?)";
      return s;
    }
    s.setSynthCallback(OnSamples);
    return s;
  }();
  return e;
}

}  // namespace

bool SynthesizeSpeech(const std::string& utf8, const std::string& voice, const SpeechChunk& chunk,
                      std::string& error, const std::function<bool()>& cancelled) {
  std::lock_guard lock(EngineMutex());
  Espeak& e = Engine();
  if (!e.error.empty()) {
    error = e.error;
    return false;
  }
  // Set on each call, since the engine keeps the voice of the previous text.
  if (e.setVoiceByName(voice.c_str()) != EE_OK) {
    error = "espeak-ng has no voice '" + voice + "'";
    return false;
  }
  // `feed` lives on this stack frame, so the pointer to it is dropped as soon as espeak_Synth
  // returns.
  Feed feed{&chunk, &cancelled, e.sampleRate};
  tFeed = &feed;
  const espeak_ERROR result = e.synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0,
                                      espeakCHARS_UTF8, nullptr, nullptr);
  tFeed = nullptr;
  if (result != EE_OK) {
    error = "espeak-ng could not read the text";
    return false;
  }
  return true;
}

bool SynthesizeSpeech(const std::string& utf8, const std::string& voice, SpeechAudio& out,
                      std::string& error) {
  out.samples.clear();
  return SynthesizeSpeech(
      utf8, voice,
      [&out](const int16_t* samples, size_t count, int rate) {
        out.sampleRate = rate;
        out.samples.insert(out.samples.end(), samples, samples + count);
      },
      error);
}

// ---------------------------------------------------------------------------
// The voice.

Speech& Speech::Get() {
  static Speech speech;
  return speech;
}

Speech::~Speech() { Shutdown(); }

// Run copies the sink when it takes a text, so a new sink serves from the next text on.
void Speech::SetSink(std::shared_ptr<AudioSink> sink) {
  std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
}

void Speech::Say(const std::string& text, const std::string& voice) {
  Stop();
  // Called before the lock is taken, so the hook may itself call into Speech.
  if (onSay) onSay(text, voice);
  std::lock_guard lock(mutex_);
  text_ = text;
  voice_ = voice;
  pending_ = true;
  announced_ = true;
  if (!thread_.joinable()) {
    // Shutdown leaves quit_ true; without this reset a restarted thread would end at once.
    quit_ = false;
    thread_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
}

void Speech::Stop() {
  ++generation_;
  std::shared_ptr<AudioSink> sink;
  {
    std::lock_guard lock(mutex_);
    pending_ = false;
    sink = sink_;
    // Only a text not yet logged as ended gets this line, so a second Stop in a row adds none.
    if (announced_) notes_.emplace_back("read aloud: stopped", false);
    announced_ = false;
  }
  if (sink) sink->Clear();
}

bool Speech::Speaking() const {
  std::lock_guard lock(mutex_);
  if (pending_ || synthesizing_) return true;
  return announced_ && sink_ && sink_->Playing();
}

void Speech::Update() {
  std::vector<std::pair<std::string, bool>> notes;
  {
    std::lock_guard lock(mutex_);
    // A text fully synthesized and played is done.
    if (announced_ && !pending_ && !synthesizing_ && !(sink_ && sink_->Playing())) {
      announced_ = false;
      notes_.emplace_back("read aloud: done", false);
    }
    // Taken under the lock and written after it, so logging never holds up the voice's thread.
    notes.swap(notes_);
  }
  for (auto& [line, warning] : notes) {
    if (warning)
      Log::Warning(line);
    else
      Log::Info(line);
  }
}

void Speech::Shutdown() {
  ++generation_;
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    pending_ = false;
  }
  wake_.notify_one();
  // Joined without the mutex, which Run needs in order to see quit_ and leave.
  if (thread_.joinable()) thread_.join();
}

void Speech::Note(std::string line, bool warning) {
  std::lock_guard lock(mutex_);
  notes_.emplace_back(std::move(line), warning);
}

void Speech::Run() {
  for (;;) {
    std::string text, voice;
    std::shared_ptr<AudioSink> sink;
    uint64_t generation = 0;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return quit_ || pending_; });
      if (quit_) {
        if (sink_) sink_->ThreadEnds();
        return;
      }
      text.swap(text_);
      voice.swap(voice_);
      pending_ = false;
      sink = sink_;
      generation = generation_;
      synthesizing_ = true;
    }
    // For example, the first Say moves the counter from 0 to 1 and Run captures 1; a second Say
    // makes it 2, and the next callback ends the first text.
    auto cancelled = [this, generation] { return generation_ != generation; };
    bool sinkOpen = false, sinkFailed = false;
    std::string error;
    const bool ok = SynthesizeSpeech(
        text, voice,
        [&](const int16_t* samples, size_t count, int rate) {
          if (!sink || sinkFailed) return;
          if (!sinkOpen) {
            std::string why;
            sinkOpen = sink->Open(rate, why);
            if (!sinkOpen) {
              sinkFailed = true;
              // Run released the mutex before synthesizing, so locking it inside this callback
              // cannot deadlock.
              std::lock_guard lock(mutex_);
              if (!deviceMissingNoted_) {
                deviceMissingNoted_ = true;
                notes_.emplace_back("read aloud: no audio device (" + why + "); the texts stay silent",
                                    true);
              }
              return;
            }
          }
          // Asked again because a Stop may have come since OnSamples checked, for instance while
          // the device was opening.
          if (!cancelled()) sink->Queue(samples, count);
        },
        error, cancelled);
    if (!ok) {
      std::lock_guard lock(mutex_);
      if (!engineMissingNoted_) {
        engineMissingNoted_ = true;
        notes_.emplace_back("read aloud: " + error + "; the texts stay silent", true);
      }
    }
    // Cleared after the last chunk is queued, so Update does not take a text still being
    // synthesized for done.
    synthesizing_ = false;
  }
}

}  // namespace cp
