// The third-party libraries the lobby and the updater build on: present, the expected
// builds (SQLite thread-safe, libcurl with Schannel and zlib), and working.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <tinyxml2.h>

#include <string>

// The document declares GBK, and the attribute must come back byte for byte, so the parser is
// shown to leave the declared encoding unconverted.
TEST(Deps, TinyXml2ReadsGbkAttributesUntouched) {
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse("<?xml version=\"1.0\" encoding=\"GBK\"?><game name=\"\xb6\xb7\xb5\xd8\xd6\xf7\"/>"),
            tinyxml2::XML_SUCCESS);
  EXPECT_STREQ(doc.FirstChildElement("game")->Attribute("name"), "\xb6\xb7\xb5\xd8\xd6\xf7");  // 斗地主
}

TEST(Deps, SqliteInMemory) {
  // 1 means the serialized threading mode; a single-thread build returns 0.
  EXPECT_EQ(sqlite3_threadsafe(), 1);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "create table t(x); insert into t values (42);", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "select x from t where x = ?", -1, &st, nullptr), SQLITE_OK);
  sqlite3_bind_int(st, 1, 42);
  EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 42);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST(Deps, CurlWithSchannelAndZlib) {
  ASSERT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK);
  const curl_version_info_data* v = curl_version_info(CURLVERSION_NOW);
  ASSERT_NE(v, nullptr);
  // The TLS back end's name must include Schannel; a null ssl_version becomes an empty string and
  // fails the check instead of being read.
  EXPECT_NE(std::string(v->ssl_version ? v->ssl_version : "").find("Schannel"), std::string::npos);
  // A non-null zlib version shows libcurl was built with zlib.
  EXPECT_NE(v->libz_version, nullptr);
  CURL* easy = curl_easy_init();
  EXPECT_NE(easy, nullptr);
  curl_easy_cleanup(easy);
  curl_global_cleanup();
}
