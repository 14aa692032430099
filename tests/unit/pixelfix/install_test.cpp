/*
 * Tests the text builders used for installing: the target path, the install question, the install
 * error, the uninstall problem message, the uninstall registry key and the values written under
 * it. Each builder writes into a caller's buffer and returns false rather than truncating.
 */
#include "pixelfix/install.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(InstallTexts, QuestionTargetAndError) {
  char out[kInstallTextMax];
  ASSERT_TRUE(buildInstallTarget(out, sizeof out, "C:\\windows", "Glimmora"));
  EXPECT_STREQ(out, "C:\\windows\\Glimmora.scr");
  ASSERT_TRUE(buildInstallQuestion(out, sizeof out, "Glimmora", false));
  EXPECT_STREQ(out, "Do you want to install 'Glimmora' ?");
  ASSERT_TRUE(buildInstallQuestion(out, sizeof out, "Glimmora", true));
  EXPECT_STREQ(out, "Do you want to install 'Glimmora' ?\r\n\r\n(This will replace the version that you have currently)");
  // The error text's trailing line break is dropped inside the quotes; a null text gives empty
  // quotes.
  ASSERT_TRUE(buildInstallError(out, sizeof out, "Access denied.\r\n"));
  EXPECT_STREQ(out, "There was an error installing the saver.\r\n\r\n\"Access denied.\"");
  ASSERT_TRUE(buildInstallError(out, sizeof out, nullptr));
  EXPECT_STREQ(out, "There was an error installing the saver.\r\n\r\n\"\"");
  ASSERT_TRUE(buildUninstallProblem(out, sizeof out, "Glimmora.scr"));
  EXPECT_STREQ(out,
               "There was a problem uninstalling.\r\nTo complete the uninstall manually, you should go into your "
               "Windows directory and delete the file 'Glimmora.scr'");
}

TEST(InstallTexts, TooLongIsRefusedNotCut) {
  char small[16];
  // The 23-character target path needs 24 bytes with its terminator, so 16 bytes are refused.
  EXPECT_FALSE(buildInstallTarget(small, sizeof small, "C:\\windows", "Glimmora"));
  std::string long_name(2000, 'g');
  UninstallEntry entry;
  EXPECT_FALSE(buildUninstallEntry(&entry, long_name.c_str(), "Glimmora", nullptr));
  char key[40];
  // The 61-character key cannot fit in 40 bytes.
  EXPECT_FALSE(buildUninstallKey(key, sizeof key, "Glimmora"));
}

TEST(UninstallEntry, ExactValues) {
  char key[kInstallTextMax];
  ASSERT_TRUE(buildUninstallKey(key, sizeof key, "Glimmora"));
  EXPECT_STREQ(key, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Glimmora");

  UninstallEntry entry;
  ASSERT_TRUE(buildUninstallEntry(&entry, "C:\\windows\\Glimmora.scr", "Glimmora", "https://help.example/"));
  // Values are compared by index, so their order matters as well. Uninstall commands quote the
  // path and add " /u".
  const char* expected[][2] = {
      {"DisplayName", "Glimmora saver"},
      {"UninstallString", "\"C:\\windows\\Glimmora.scr\" /u"},
      {"UninstallPath", "\"C:\\windows\\Glimmora.scr\" /u"},
      {"ModifyPath", "\"C:\\windows\\Glimmora.scr\""},
      {"DisplayIcon", "C:\\windows\\Glimmora.scr"},
      {"HelpLink", "https://help.example/"},
  };
  ASSERT_EQ(entry.count, 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_STREQ(entry.names[i], expected[i][0]);
    EXPECT_STREQ(entry.values[i], expected[i][1]);
  }
  // Without a help link there is no HelpLink value at all.
  ASSERT_TRUE(buildUninstallEntry(&entry, "C:\\windows\\Glimmora.scr", "Glimmora", ""));
  EXPECT_EQ(entry.count, 5);
}

}  // namespace
