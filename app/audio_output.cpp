#include "audio_output.h"

namespace cp::player {

SdlAudioOutput::~SdlAudioOutput() {
  std::lock_guard lock(mutex_);
  if (device_) SDL_CloseAudioDevice(device_);
  if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioOutput::Open(int sampleRate, std::string& error) {
  std::lock_guard lock(mutex_);
  if (tried_) {
    error = error_;
    return device_ != 0;
  }
  tried_ = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = SDL_GetError();
    error = error_;
    return false;
  }
  subsystemStarted_ = true;
  SDL_AudioSpec want{};
  want.freq = sampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  // No callback: the samples are queued as they are synthesized.
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device_) {
    error_ = SDL_GetError();
    error = error_;
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioOutput::Queue(const int16_t* samples, size_t count) {
  std::lock_guard lock(mutex_);
  if (device_) SDL_QueueAudio(device_, samples, static_cast<Uint32>(count * sizeof(int16_t)));
}

void SdlAudioOutput::Clear() {
  std::lock_guard lock(mutex_);
  if (device_) SDL_ClearQueuedAudio(device_);
}

bool SdlAudioOutput::Playing() const {
  std::lock_guard lock(mutex_);
  return device_ && SDL_GetQueuedAudioSize(device_) > 0;
}

// SDL keeps a thread's error text (a device that cannot be opened) in storage
// of that thread, which it frees by itself only for threads it started.
void SdlAudioOutput::ThreadEnds() { SDL_TLSCleanup(); }

}  // namespace cp::player
