// The platform facilities a live run uses besides the table: the screen,
// the wall clock with its pauses, and the calendar.
#ifndef DROVIK_HOST_PLATFORM_H_
#define DROVIK_HOST_PLATFORM_H_

#include "orbisk/value.h"

namespace drovik {

using orbisk::Value;

// A local date of the calendar facility.
struct Date {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
};

class Platform {
 public:
  virtual ~Platform() = default;
  virtual Value screen_size() = 0;           // the host's answer, expected a pair [w, h]
  virtual double now() = 0;                  // wall clock, seconds
  virtual void sleep(double seconds) = 0;
  virtual Date today() = 0;                  // local date
};

}  // namespace drovik

#endif  // DROVIK_HOST_PLATFORM_H_
