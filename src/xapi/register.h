// The learning-record subsystem: xAPI statements of the learner's steps.
#pragma once

namespace cp {

void RegisterXapiComponents();

}  // namespace cp
