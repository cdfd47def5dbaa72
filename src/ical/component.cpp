#include "ical/component.h"
