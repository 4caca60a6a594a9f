// Dropped URI lists to local paths: line ends, comments, hosts, percent-decoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/uri_list.h"

namespace {

// One row of the table; name becomes the end of the test's name, so it must be unique and hold
// only letters, digits and underscores.
struct UriCase {
  const char* name;
  std::string list;
  // Expected paths in list order; a skipped entry leaves no empty string behind.
  std::vector<std::string> files;
};

class UriList : public testing::TestWithParam<UriCase> {};

TEST_P(UriList, GivesTheLocalPaths) {
  // The second argument is this machine's own host name; the row with STUDIO shows that its case
  // doesn't matter.
  EXPECT_EQ(platform::files_from_uri_list(GetParam().list, "studio"), GetParam().files);
}

// A plus sign stays a plus, unlike in form data, and %2B gives one too. A refused entry drops out
// alone, so the entries after it still count.
INSTANTIATE_TEST_SUITE_P(
    Cases, UriList,
    testing::Values(UriCase{"crlf", "file:///a/b.png\r\nfile:///c.bmp\r\n", {"/a/b.png", "/c.bmp"}},
                    UriCase{"lf_and_no_last_end", "file:///a\nfile:///b", {"/a", "/b"}},
                    UriCase{"comments_and_blank_lines", "# from a file manager\r\n\r\nfile:///x\r\n", {"/x"}},
                    UriCase{"localhost_and_own_host", "file://localhost/l\r\nfile://STUDIO/s\r\n", {"/l", "/s"}},
                    UriCase{"other_host_skipped", "file://elsewhere/e\r\nfile:///k\r\n", {"/k"}},
                    UriCase{"single_slash_form", "file:/short/form.gif", {"/short/form.gif"}},
                    UriCase{"percent_decoding", "file:///my%20pic%2Bnew+old%e5%86%99.png", {"/my pic+new+old\xe5\x86\x99.png"}},
                    UriCase{"broken_percent_stays", "file:///50%/a%2", {"/50%/a%2"}},
                    UriCase{"nul_byte_refused", "file:///a%00b\r\nfile:///ok", {"/ok"}},
                    UriCase{"other_schemes_skipped", "http://host/x.png\r\nsmb://h/y\r\nFILE:///upper", {"/upper"}},
                    UriCase{"no_path", "file://\r\nfile:\r\nfile://host", {}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
