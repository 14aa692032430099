/*
 * Defines the two process-wide objects: the table of parts the program plugs in, and the usage
 * figures.
 */
#include "shell/parts.h"
#include "shell/usagestats.h"

SaverParts Parts;
UsageStatistics Statistics;
