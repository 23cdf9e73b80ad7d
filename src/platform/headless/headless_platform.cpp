#include "platform/headless/headless_platform.hpp"
