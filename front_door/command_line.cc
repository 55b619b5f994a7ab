/*
 * Sorts a program's arguments into options and operands, then decides which request they make.
 * request_of reads the whole list before it judges anything, so a complaint found at the end still
 * carries the settings gathered on the way. A single operand is then split into folder and last
 * name, and the program kind decides which of them become the run's folder and its name. The text
 * functions below build what --help and --version show, from the program name that the caller
 * passes.
 */
#include "front_door/command_line.h"

#include "platform/command_line.h"
#include "platform/path_rules.h"
#include "shared/list_layout.h"

namespace command_line {

namespace {

// The folder part of a name as the user wrote it, for messages: "roms/" of
// "roms/game.fds".
std::string folder_as_written(const file_names::path_parts& parts) {
  // The folder part ends in a dot, as in "roms/.", and dropping that one character gives back
  // "roms/". Callers rule out a folder of just ".", which would come out empty.
  return parts.folder.substr(0, parts.folder.size() - 1);
}

// False for a bare name, and for a name such as roms/ or roms/.. whose last part names no file.
// Such a name is then kept whole, so that opening it fails under the name the user typed.
bool has_folder_part(const file_names::path_parts& parts) {
  return parts.folder != "." && !parts.last.empty() && parts.last != "." && parts.last != "..";
}

}  // namespace

request request_of(program_kind kind, std::string_view program_name, const std::vector<std::string>& arguments,
                   bool (*is_folder)(const std::string& name)) {
  request r;
  bool help = false;
  bool version = false;
  bool options_ended = false;
  std::string unknown;
  std::vector<std::string> operands;
  // --from takes the argument after it, whatever it is.
  bool from_follows = false;
  // Counted apart from the setting, because a second --from overwrites the first and would
  // otherwise go unnoticed.
  int from_given = 0;
  const auto take_from = [&](const std::string& name) {
    ++from_given;
    r.settings.from = program::given_name{name, name};
  };
  for (const std::string& argument : arguments) {
    // Tested before everything else, so that in "--from --no-pause" the second word is an image's
    // name and not an option.
    if (from_follows) {
      from_follows = false;
      take_from(argument);
    } else if (!options_ended && kind == program_kind::merger && argument == "--from") {
      from_follows = true;
    } else if (!options_ended && kind == program_kind::merger && argument.starts_with("--from=")) {
      take_from(argument.substr(std::string_view("--from=").size()));
    } else if (!options_ended && argument == "--") {
      // Only the first -- is dropped; a later one is an operand like any other word.
      options_ended = true;
    } else if (!options_ended && argument.size() > 1 && argument[0] == '-') {
      // A lone - and an empty argument do not get here: they count as operands.
      if (argument == "--no-pause") {
        r.settings.no_pause = true;
      } else if (argument == "--help") {
        help = true;
      } else if (argument == "--version") {
        version = true;
      } else if (unknown.empty()) {
        // Only the first unknown option is kept for the message, but the loop goes on, so a
        // --no-pause after it still takes effect.
        unknown = argument;
      }
    } else {
      operands.push_back(argument);
    }
  }

  // Fills in the request and returns a copy of it, so settings such as no_pause survive in a
  // complaint.
  const auto wrong = [&](const std::string& problem) {
    r.what = action::wrong_arguments;
    r.problem = std::string(program_name) + ": " + problem;
    return r;
  };
  const char* takes = kind == program_kind::splitter ? "one image" : "one name";
  // The order of these checks picks the message when several things are wrong: "--bogus a b" is
  // told about the option, not about the second name.
  if (!unknown.empty()) return wrong("unknown option '" + unknown + "'");
  if (from_follows) return wrong("--from takes the image that the folder was split from");
  if (from_given > 1) return wrong("--from is given more than once");
  // Reached by --from= with nothing after it, and by --from followed by an empty argument.
  if (r.settings.from && r.settings.from->shown.empty()) return wrong("the image given with --from is empty");
  if (help && version) return wrong("--help and --version are given alone");
  if ((help || version) && !operands.empty()) {
    return wrong(std::string(help ? "--help" : "--version") + " takes no name, but '" + operands[0] + "' is given");
  }
  if (operands.size() > 1) return wrong(std::string(takes) + " at most, but '" + operands[1] + "' is given too");
  if (help) {
    r.what = action::help;
    return r;
  }
  if (version) {
    r.what = action::version;
    return r;
  }
  // With no operand the name stays unset, which makes the run ask for it, in the current folder.
  if (operands.empty()) return r;
  const std::string& given = operands[0];
  if (given.empty()) return wrong("the name given is empty");

  const auto parts = file_names::split_path(given);
  if (kind == program_kind::merger) {
    // A folder, or its list: that folder is merged, and the prompt asks for
    // the new image's name.
    if (is_folder(given)) {
      r.folder = given;
      r.folder_shown = given;
      return r;
    }
    if (file_names::same_name(parts.last, list::file_name)) {
      // A bare filelist.txt has "." as its folder part; r.folder then stays empty, which already
      // means the current folder.
      if (parts.folder != ".") {
        r.folder = parts.folder;
        r.folder_shown = folder_as_written(parts);
      }
      return r;
    }
    // The new image, written from the current folder.
    r.settings.name = program::given_name{given, given};
    return r;
  }
  // The split works beside its image.
  r.settings.name = program::given_name{given, given};
  if (has_folder_part(parts)) {
    r.folder = parts.folder;
    r.folder_shown = folder_as_written(parts);
    // Only the name used for opening loses its folder: roms/game.fds is opened as game.fds from
    // inside roms/., while messages still show roms/game.fds.
    r.settings.name->in_folder = parts.last;
  }
  return r;
}

std::string usage(program_kind kind, std::string_view program_name) {
  const std::string name(program_name);
  std::string text;
  if (kind == program_kind::splitter) {
    text =
        "Usage: " + name + " [--no-pause] [IMAGE]\n"
        "       " + name + " --help | --version\n"
        "Takes an FDS disk image apart into filelist.txt and one dump file per disk file.\n"
        "\n"
        "  IMAGE        the image to split; the list and the dump files are written\n"
        "               beside it, in its folder, whatever the current folder is\n"
        "  (no IMAGE)   asks for the image's name, and splits in the current folder\n";
  } else {
    text =
        "Usage: " + name + " [--no-pause] [--from ORIGINAL] [OUTPUT | LIST | FOLDER]\n"
        "       " + name + " --help | --version\n"
        "Puts an FDS disk image back together from filelist.txt and the dump files.\n"
        "\n"
        "  OUTPUT       the image to write, from the list of the current folder\n"
        "  LIST         a filelist.txt, or FOLDER, a folder: merges that folder,\n"
        "  FOLDER       and asks for the new image's name\n"
        "  (no name)    asks for the new image's name, and merges the current folder\n"
        "  --from ORIGINAL\n"
        "               the image the folder was split from: tells every file that\n"
        "               changed and where the BIOS will now stop, and writes a BPS\n"
        "               patch from it beside the new image, named like it with .bps\n";
  }
  text +=
      "  --no-pause   no pause waits for a key or shows its line\n"
      "  --help       shows this text\n"
      "  --version    shows the version\n"
      "  --           ends the options, so that a name may begin with -\n"
      "\n"
      "Exit status: 0 done, 1 failed (the message says why), 2 wrong arguments,\n"
      "129 terminal closed, 130 Ctrl-C.\n";
  // manual_line brings no line end of its own, so it is added here.
  return text + manual_line(program_name) + "\n";
}

std::string version_line(std::string_view program_name) { return std::string(program_name) + " " + PROGRAM_VERSION + "\n"; }

std::string manual_line(std::string_view program_name) {
  if (has_manual_pages()) return "The manual: man " + std::string(program_name) + ".";
  return "The guide: README.txt, beside the programs.";
}

}  // namespace command_line
