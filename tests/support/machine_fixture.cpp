#include "tests/support/machine_fixture.h"
