#pragma once

#include "support/fake_panel.h"

/// Scripts `panel` as the speed-test service and the connectivity check: GET "/__down?bytes=N" answers N
/// zero bytes (N beyond 100,000,000 or unreadable: 400), POST "/__up" takes the body and answers 200,
/// HEAD "/generate_204" answers 204. `delayMs` holds back each answer, as a slow line would.
void serveSpeedTest(FakePanel &panel, int delayMs = 0);
