/*
 * Checks how the catalogue and the data database are opened and migrated, each test working on the
 * fixture's `db_` handle and its seed copy and query helpers. `OpenCatalogueDb` creates nothing
 * for a missing or empty path. On an existing file, even an empty one, it builds every table with
 * the migration columns already in place, sets WAL journaling, and leaves the schema unchanged
 * when opened again. `ApplyColumnMigrations` adds only the columns a script names that are not
 * there yet. `ProbeSiteAppListView` returns 0 for an outdated application view, and the next open
 * rebuilds that view.
 */
#include <regex>

#include "CatalogueFixture.h"
#include "host/catalogue/CatalogueDb.h"

using orv::host::ApplyColumnMigrations;
using orv::host::ExecEachStatement;
using orv::host::OpenCatalogueDb;
using orv::host::OpenDataDb;
using orv::host::ProbeSiteAppListView;

namespace {

class CatalogueDbTest : public CatalogueFixture {};

TEST_F(CatalogueDbTest, MissingFileIsNotCreated) {
  // A missing file gives 0, leaves `db_` null and is not created on disk.
  EXPECT_EQ(OpenCatalogueDb(&db_, CataloguePath().wstring()), 0);
  EXPECT_EQ(db_, nullptr);
  EXPECT_FALSE(fs::exists(CataloguePath()));
  EXPECT_EQ(OpenCatalogueDb(&db_, L""), 0);
}

TEST_F(CatalogueDbTest, EmptyFileGetsEveryTableAndTheMigrationColumnsAtOnce) {
  // A zero-byte file counts as an existing catalogue, so the open builds the whole schema into it.
  TouchEmpty(CataloguePath());
  ASSERT_EQ(OpenCatalogueDb(&db_, CataloguePath().wstring()), 1);
  for (const char* table :
       {"SITES", "APP_LIST", "APP_UI_POS", "APP_UI_SCENE", "APP_UI_IDS", "USER_DATA", "APP_VALUE",
        "APP_OPTIONS", "APP_MODULES", "APP_MENU_GROUP", "APP_MENU_INFO", "APP_MENU_SUB",
        "WORD_CODE", "PROJECT_ENUMS", "PROJECT_LIST", "STOCK_CFG", "UART_CFG", "PRINT_CFG",
        "HOLIDAY_LIST"}) {
    EXPECT_TRUE(HasObject(db_, table)) << table;
  }
  // Columns only the migrations add are there on the first start already.
  EXPECT_TRUE(HasColumn(db_, "APP_LIST", "min_menu_on_start"));
  EXPECT_TRUE(HasColumn(db_, "APP_LIST", "wnd_title_bar_on"));
  EXPECT_TRUE(HasColumn(db_, "STOCK_CFG", "nxt_order_allowed"));
  EXPECT_TRUE(HasColumn(db_, "STOCK_CFG", "buy_eq_cnt_max"));
  // These column counts include the migration columns, so adding a column to `APP_LIST` or
  // `STOCK_CFG` means changing 235 or 162 here.
  EXPECT_EQ(QueryText(db_, "select count(*) from pragma_table_info('APP_LIST')"), "235");
  EXPECT_EQ(QueryText(db_, "select count(*) from pragma_table_info('STOCK_CFG')"), "162");
  // The views that need the shipped columns of SITES and APP_MENU_SUB are not created.
  EXPECT_FALSE(HasObject(db_, "SITE_APP_LIST_VIEW"));
  EXPECT_FALSE(HasObject(db_, "APP_MENU_VIEW"));
  EXPECT_TRUE(HasObject(db_, "APP_MENU_INFO_VIEW"));
  EXPECT_EQ(QueryText(db_, "PRAGMA journal_mode"), "wal");
  // For SQLite, synchronous 1 is NORMAL, the usual pairing with WAL.
  EXPECT_EQ(QueryText(db_, "PRAGMA synchronous"), "1");

  const auto first = Schema(db_);
  // `db_` is opened again without closing, and the schema must match the first build exactly, so a
  // second open adds nothing.
  ASSERT_EQ(OpenCatalogueDb(&db_, CataloguePath().wstring()), 1);
  EXPECT_EQ(Schema(db_), first);
}

TEST_F(CatalogueDbTest, SeedSecondStartLeavesSchemaUnchanged) {
  CopySeed();
  ASSERT_EQ(OpenCatalogueDb(&db_, CataloguePath().wstring()), 1);
  EXPECT_TRUE(HasObject(db_, "SITE_APP_LIST_VIEW"));
  EXPECT_TRUE(HasObject(db_, "APP_MENU_VIEW"));
  // The seed's application row and view are usable, so the probe gives 1.
  EXPECT_EQ(ProbeSiteAppListView(db_), 1);
  const auto first = Schema(db_);
  // The handle is closed first so that the second open reads the file as a later start would.
  sqlite3_close_v2(db_);
  db_ = nullptr;
  ASSERT_EQ(OpenCatalogueDb(&db_, CataloguePath().wstring()), 1);
  EXPECT_EQ(Schema(db_), first);
}

TEST_F(CatalogueDbTest, EveryMigrationFailsQuietlyOnAMigratedCatalogue) {
  CopySeed();
  ASSERT_EQ(OpenCatalogueDb(&db_, CataloguePath().wstring()), 1);
  const std::string migrations =
      ReadFile(fs::path(ORV_SOURCE_DIR) / "host" / "sql" / "catalogue_migrations.sql");
  int statements = 0;
  // Each pass searches from one past the last hit, so every lowercase "alter table" in the script
  // is counted once; a statement written in capitals would not be counted.
  for (size_t at = migrations.find("alter table"); at != std::string::npos;
       at = migrations.find("alter table", at + 1)) {
    ++statements;
  }
  // The total is fixed here, so adding a statement to catalogue_migrations.sql means changing this
  // sum.
  EXPECT_EQ(statements, 66 + 143);
  // On a catalogue that already holds every column, each statement fails, yet the run goes through
  // the whole script and the result must equal the count found above.
  EXPECT_EQ(ExecEachStatement(db_, migrations.c_str()), statements);
  // The application row survives.
  EXPECT_EQ(QueryText(db_, "select code from APP_LIST where app_idx=1"), "rede2-app");
}

TEST_F(CatalogueDbTest, MigrationsSkipColumnsThatExistAndAddTheRest) {
  CopySeed();
  ASSERT_EQ(OpenCatalogueDb(&db_, CataloguePath().wstring()), 1);
  const std::string migrations =
      ReadFile(fs::path(ORV_SOURCE_DIR) / "host" / "sql" / "catalogue_migrations.sql");
  const auto before = Schema(db_);
  // Every column in the script is already in the seed, so nothing is added (0) and the schema
  // stays byte for byte the same.
  EXPECT_EQ(ApplyColumnMigrations(db_, migrations.c_str()), 0);
  EXPECT_EQ(Schema(db_), before);

  const std::string columns = "select count(*) from pragma_table_info('APP_LIST')";
  const std::string count = QueryText(db_, columns);
  // Names differ in case from the table's; a column is added once however often it is named;
  // a statement on a missing table still runs (and fails); other statements run as they are.
  const char* script =
      "-- later columns\n"
      "ALTER TABLE app_list ADD COLUMN Shop_Uid varchar(200);\n"
      "alter table APP_LIST\n  add column fresh_col int;\n"
      "alter table NO_SUCH_TABLE add column x int;\n"
      "alter table APP_LIST add column FRESH_COL int;\n"
      "create table if not exists MIGRATION_MARK (a int);\n";
  // Only one column is new: `Shop_Uid` exists under other case, `NO_SUCH_TABLE` fails, and
  // `FRESH_COL` repeats `fresh_col`. So the result is 1, and the column count grows by one, for
  // example 235 to 236.
  EXPECT_EQ(ApplyColumnMigrations(db_, script), 1);
  EXPECT_TRUE(HasColumn(db_, "APP_LIST", "fresh_col"));
  EXPECT_TRUE(HasObject(db_, "MIGRATION_MARK"));
  EXPECT_EQ(std::stoi(QueryText(db_, columns)), std::stoi(count) + 1);
}

TEST_F(CatalogueDbTest, OutdatedApplicationViewIsRebuilt) {
  CopySeed();
  ASSERT_EQ(OpenCatalogueDb(&db_, CataloguePath().wstring()), 1);
  const std::string current =
      QueryText(db_, "select sql from sqlite_master where name='SITE_APP_LIST_VIEW'");
  // Guards the first case, which removes exactly this column from the view.
  ASSERT_NE(current.find("popup_menu_height"), std::string::npos);

  struct Case {
    const char* what;
    std::string setup;
  };
  // Two ways the view counts as outdated: its SQL lacks `popup_menu_height`, or the application
  // row holds -1 in `http_c_api_uidx`.
  const Case cases[] = {
      {"view without popup_menu_height",
       "DROP VIEW SITE_APP_LIST_VIEW; CREATE VIEW SITE_APP_LIST_VIEW AS SELECT app_idx, "
       "A.site_idx, brand_name FROM APP_LIST A inner join SITES S on A.site_idx = S.site_idx;"},
      {"application row with http_c_api_uidx -1",
       "UPDATE APP_LIST SET http_c_api_uidx=-1 WHERE app_idx=1;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Exec(db_, c.setup);
    EXPECT_EQ(ProbeSiteAppListView(db_), 0);
    // The open must rebuild the view to the very SQL it had before the case broke it.
    ASSERT_EQ(OpenCatalogueDb(&db_, CataloguePath().wstring()), 1);
    EXPECT_EQ(QueryText(db_, "select sql from sqlite_master where name='SITE_APP_LIST_VIEW'"),
              current);
    // The row is set back to 0 before probing, so each case ends with a usable view and the next
    // case starts from it.
    Exec(db_, "UPDATE APP_LIST SET http_c_api_uidx=0 WHERE app_idx=1;");
    EXPECT_EQ(ProbeSiteAppListView(db_), 1);
  }
}

TEST_F(CatalogueDbTest, DataDatabaseGetsIssueColumnsAndView) {
  const fs::path data = SettingsFolder() / "data.db";
  // The data database follows the same rule as the catalogue: a missing file gives 0.
  EXPECT_EQ(OpenDataDb(&db_, data.wstring()), 0);
  TouchEmpty(data);
  ASSERT_EQ(OpenDataDb(&db_, data.wstring()), 1);
  for (const char* column : {"difficulty_idx", "status", "category", "sub_assignee_idx",
                             "sub_assignee", "contributor_idx", "contributor"}) {
    EXPECT_TRUE(HasColumn(db_, "WX_PROJECT_ISSUE", column)) << column;
  }
  // One project and one issue linked by `project_idx` 7 let the view's join be read back as
  // code/title/status.
  Exec(db_,
       "INSERT INTO WX_PROJECT (idx, com_idx, code, project_type, title, is_valid) VALUES "
       "(7, 1, 'P7', 2, 'Trading', 1);"
       "INSERT INTO WX_PROJECT_ISSUE (idx, com_idx, project_idx, title, status) VALUES "
       "(1, 1, 7, 'Quote lag', 'open');");
  EXPECT_EQ(QueryText(db_,
                      "select project_code || '/' || project_name || '/' || status from "
                      "WX_PROJECT_ISSUE_VIEW"),
            "P7/Trading/open");
  const auto first = Schema(db_);
  // A second open of the data database also leaves its schema unchanged.
  ASSERT_EQ(OpenDataDb(&db_, data.wstring()), 1);
  EXPECT_EQ(Schema(db_), first);
}

}  // namespace
