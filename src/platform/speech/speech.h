// Speech: texts read aloud with espeak-ng, opened at run time on first use,
// synthesized on a thread of its own and played through an audio sink that the
// player provides (SDL audio), so that the frame never waits for either.
//
// Index:
//   SpeechAudio       synthesized samples (mono, 16 bits)
//   SynthesizeSpeech  one text to samples, on the calling thread
//   AudioSink         where the samples go (the player's audio device)
//   Speech            the one voice of the process: Say, Stop, Update
//
// With no espeak-ng, or no audio device, the voice says so once in the log
// (from Update, on the frame's thread) and stays quiet; nothing else changes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cp {

struct SpeechAudio {
  std::vector<int16_t> samples;
  int sampleRate = 0;
  [[nodiscard]] double Seconds() const {
    return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0;
  }
};

// Synthesizes `utf8` with the espeak-ng voice `voice` ("fr", "en", "ar") and
// hands the samples to `chunk` as they come (`rate` is the same for every
// chunk). Calls are serialized (espeak-ng is one engine per process). Stops
// early, with true, once `cancelled` says so. False with `error` when
// espeak-ng cannot be opened or has no such voice.
using SpeechChunk = std::function<void(const int16_t* samples, size_t count, int rate)>;
[[nodiscard]] bool SynthesizeSpeech(const std::string& utf8, const std::string& voice,
                                    const SpeechChunk& chunk, std::string& error,
                                    const std::function<bool()>& cancelled = {});
// The same, into one buffer.
[[nodiscard]] bool SynthesizeSpeech(const std::string& utf8, const std::string& voice,
                                    SpeechAudio& out, std::string& error);

// An audio output for mono 16-bit samples. Open and Queue are called from the
// voice's thread, Clear and Playing from either thread.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Opens the device at `sampleRate` (once; later calls return the first
  // answer). False with `error` when there is none.
  [[nodiscard]] virtual bool Open(int sampleRate, std::string& error) = 0;
  virtual void Queue(const int16_t* samples, size_t count) = 0;
  // Drops what is queued and not yet played.
  virtual void Clear() = 0;
  [[nodiscard]] virtual bool Playing() const = 0;
  // Called on the voice's thread as it ends, for what the output keeps per
  // thread (SDL's error text).
  virtual void ThreadEnds() {}
};

class Speech {
 public:
  static Speech& Get();
  Speech(const Speech&) = delete;
  Speech& operator=(const Speech&) = delete;

  // The output; null: texts are synthesized and dropped.
  void SetSink(std::shared_ptr<AudioSink> sink);
  // Reads `text` with `voice`, after stopping what was being read.
  void Say(const std::string& text, const std::string& voice);
  void Stop();
  // Synthesizing, or its audio still playing.
  [[nodiscard]] bool Speaking() const;
  // On the frame's thread, once a frame: writes the log lines the voice's
  // thread left ("read aloud: done", a missing engine or device, once each).
  void Update();
  // Ends the thread (at exit; Say starts it again).
  void Shutdown();

  // Every text handed to the synthesizer, with its voice (tests, the log).
  std::function<void(const std::string& text, const std::string& voice)> onSay;

 private:
  Speech() = default;
  ~Speech();
  void Run();
  void Note(std::string line, bool warning);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
  bool quit_ = false;
  std::string text_, voice_;
  bool pending_ = false;             // a text waits for the thread
  std::atomic<uint64_t> generation_{0};  // each Say and Stop; a running synthesis stops when it moves
  std::atomic<bool> synthesizing_{false};
  bool announced_ = false;  // a text was said and its end not yet logged
  std::shared_ptr<AudioSink> sink_;
  std::vector<std::pair<std::string, bool>> notes_;  // log lines for Update (text, warning)
  bool engineMissingNoted_ = false, deviceMissingNoted_ = false;
};

}  // namespace cp
