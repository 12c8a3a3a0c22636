// The certificate checker's pieces in one include, for tests and benchmarks: the step records
// (records.hpp), automata built when first read (lazy.hpp), the environment of one check
// (check_env.hpp), the frame tests (frame.hpp), the step loop's body and the checks of the nine
// inferences (inferences.hpp), and the track automata of the plain replay (track_automata.hpp).
// The checker's own files include only what they use.
#pragma once

#include "checker/certificate/check_env.hpp"
#include "checker/certificate/frame.hpp"
#include "checker/certificate/inferences.hpp"
#include "checker/certificate/lazy.hpp"
#include "checker/certificate/records.hpp"
#include "checker/certificate/track_automata.hpp"
