#pragma once

// The fake vendor connection is shared with other libraries' tests.
#include "support/FakeVendorConnection.h"
