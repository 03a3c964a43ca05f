#include "calendar/calendar_tables.h"

namespace tavrin {

CalendarTables loadCalendarTables() {
  return CalendarTables{
      {"", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
      {"Saturday", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday"},
      {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
  };
}

}  // namespace tavrin
