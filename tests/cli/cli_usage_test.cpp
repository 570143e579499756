// The usage text, made from the option table: the synopsis filled to 80 columns, the options'
// help in a column, each default in its help.
#include <gtest/gtest.h>

#include "cli/CliOptions.h"

namespace korvex::test {
namespace {

TEST(CliUsageTest, UsageIsTheWholeText) {
  EXPECT_EQ(CliUsage(),
            "usage: korvex-cli [--test-file PATH] [--test-size SIZE] [--temp-path TEXT]\n"
            "                  [--buffer-size TEXT] [--passes TEXT] [--raw-size TEXT]\n"
            "                  [--no-write-test] [--format text|json] [--uncached]\n"
            "                  [--sweep FROM..TO [--all-methods] [--chart FILE.svg]]\n"
            "\n"
            "Measures how fast the drive reads PATH, copies it and writes a new file, pass by\n"
            "pass, through a file stream and through block-file I/O, and prints one line per\n"
            "pass and an average per phase. PATH is only read.\n"
            "\n"
            "  --test-file PATH    the file to read (never written); without it, a file of\n"
            "                      random bytes made in the temp folder, removed at the end\n"
            "  --test-size SIZE    without --test-file: the size of the file made, in bytes\n"
            "                      or with K, M or G (1024-based; default 1G)\n"
            "  --temp-path TEXT    folder text for the temporary file, joined directly with\n"
            "                      \"write_test.tmp\" (default: $TMPDIR or /tmp, with a \"/\")\n"
            "  --buffer-size TEXT  bytes per read and write, also with K, M or G (1024-based;\n"
            "                      default 1024; a text that is no whole number gives 1024)\n"
            "  --passes TEXT       passes per phase (default 10)\n"
            "  --raw-size TEXT     size of the written file in MB of 1048576 bytes (default 500)\n"
            "  --no-write-test     only the two read phases\n"
            "  --format text|json  text: the result lines (default); json: one JSON document at\n"
            "                      the end with the inputs, every pass and average, and on a\n"
            "                      failure an \"error\" member (progress and errors on stderr)\n"
            "  --uncached          drop PATH from the page cache before every pass that reads\n"
            "                      it, and flush every copy and write to the drive inside its\n"
            "                      timed span, so the rates are the drive's\n"
            "  --sweep FROM..TO    instead of one run: the block-file read and write at every\n"
            "                      power-of-two buffer size from FROM to TO (512, 4K, 64K, 1M,\n"
            "                      64M...; at most 1G), one table row of MB/s per size\n"
            "  --all-methods       with --sweep: the stream read and write too\n"
            "  --chart FILE.svg    with --sweep: an SVG bar chart of the rates per buffer size\n"
            "  --version           the program's name and version\n"
            "  -h, --help          this text\n"
            "\n"
            "Exit status: 0 done, 1 failed (the error on standard error), 2 a block-file open\n"
            "failed (\"AssignFile(): IOError.\"), 64 bad options.\n");
}

}  // namespace
}  // namespace korvex::test
