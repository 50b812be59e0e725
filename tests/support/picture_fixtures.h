// The writers of picture files live with the sample pictures; tests include them from here too.
#pragma once
#include "app/samples/picture_fixtures.h"
