#include "diskweave/messages.h"

#include "shared/list_layout.h"
#include "shared/text.h"

namespace weave {

void report_list_fault(console::console& con, const list::fault& wrong) {
  const std::string list_name(list::file_name);
  const auto line = static_cast<long long>(wrong.line);
  switch (wrong.what) {
    case list::fault::kind::ends_early:
      con.print("ERROR! " + list_name + " ends too early.\n");
      con.print(" Is the list complete?\n");
      return;
    case list::fault::kind::unfinished:
      con.print("ERROR! " + list_name + " is not finished: its side count is 0.\n");
      con.print(" Was the split that wrote it stopped?\n");
      return;
    case list::fault::kind::other_line_ends:
      con.print("ERROR! The lines of " + list_name + " do not end in CR LF.\n");
      con.print(" An editor may have changed them; the merger reads the list by position.\n");
      return;
    case list::fault::kind::line_end:
      con.print(text::format("ERROR! Line %lld of %s does not end in CR LF where it should.\n", line,
                             list_name.c_str()));
      con.print(" An editor may have changed it; the merger reads the list by position.\n");
      return;
    case list::fault::kind::short_line:
      con.print(text::format("ERROR! Line %lld of %s is %lld byte%s short.\n", line, list_name.c_str(),
                             static_cast<long long>(wrong.bytes_short), wrong.bytes_short == 1 ? "" : "s"));
      con.print(" An editor may have removed blanks at its end; the merger reads the list by position.\n");
      return;
    case list::fault::kind::no_record:
      con.print(text::format("ERROR! Line %lld of %s is neither a file record nor the side's trailer.\n", line,
                             list_name.c_str()));
      return;
  }
}

}  // namespace weave
