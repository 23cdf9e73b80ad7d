#pragma once
#include "platform/platform.hpp"
