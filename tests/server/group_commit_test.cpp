// Group commit: concurrent writers share one transaction, one failure fails
// no other, nothing is kept twice, and a request id is stored once even when
// its duplicates share the transaction; on real SQLite and PostgreSQL.
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "server_fixture.h"

namespace cp::server::test {
namespace {

using namespace std::chrono_literals;

// Waits (at most 20 s) until `count` transactions wait in the pool's queue.
bool WaitForQueued(Database& db, size_t count) {
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (db.Use().queued < count) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Runs `f` while every connection of the pool is lent to the caller, so that
// the transactions asked for meanwhile wait together.
void WhileHoldingThePool(Database& db, const std::function<void()>& f, size_t left) {
  if (left == 0) return f();
  db.With([&](SqlConnection&) {
    WhileHoldingThePool(db, f, left - 1);
    return 0;
  });
}

// ---- The pool's Transact, on a table of its own ----------------------------

enum class Fault { None, ReturnsFalse, StatementFails, Throws };

struct BatchCase {
  const char* name;
  Fault fault;  // of the work in the middle of the batch
};

void PrintTo(const BatchCase& c, std::ostream* os) {
  *os << c.name;
}

class TransactTest : public ::testing::TestWithParam<std::tuple<Backend, BatchCase>> {
 protected:
  void SetUp() override {
    testDb_ = std::make_unique<TestDatabase>(std::get<0>(GetParam()), dir.str());
    if (!testDb_->skipReason().empty()) GTEST_SKIP() << testDb_->skipReason();
    std::string error;
    // One connection: the works queued while the test holds it form one batch.
    db_ = Database::Open(testDb_->target(), 1, &error);
    ASSERT_TRUE(db_) << error;
    // A second session reads what is committed.
    reader_ = Database::Open(testDb_->target(), 1, &error);
    ASSERT_TRUE(reader_) << error;
    SqlResult r = db_->With([](SqlConnection& c) {
      return c.RunScript("CREATE TABLE items (name TEXT NOT NULL CHECK (name <> 'refused'))");
    });
    ASSERT_TRUE(r) << r.error;
  }
  int64_t CommittedRows(const std::string& name) {
    SqlResult r = reader_->With([&](SqlConnection& c) {
      return c.Run("SELECT COUNT(*) FROM items WHERE name = $1", {name});
    });
    EXPECT_TRUE(r) << r.error;
    return r ? std::stoll(*r.rows[0][0]) : -1;
  }

  cp::test::TempDir dir;
  std::unique_ptr<TestDatabase> testDb_;
  std::unique_ptr<Database> db_, reader_;
};

TEST_P(TransactTest, WorksQueuedTogetherShareATransactionAndAFailureFailsOnlyItsOwn) {
  const Fault fault = std::get<1>(GetParam()).fault;
  constexpr int kWorks = 8, kFaulty = 4;
  std::vector<int> runs(kWorks, 0);
  std::vector<int> outcome(kWorks, -1);  // 1 committed, 0 not, 2 threw
  std::vector<int64_t> visibleAfter(kWorks, -1);
  std::vector<std::string> transactions(kWorks);
  std::vector<std::thread> callers;
  const auto work = [&](int i) {
    return [&, i](SqlConnection& c) {
      ++runs[i];  // works run one after another on the batch's connection
      if (c.dialect() == Dialect::Postgres) {
        SqlResult id = c.Run("SELECT txid_current()");
        if (!id) return false;
        transactions[i] = *id.rows[0][0];
      }
      const bool faulty = i == kFaulty && fault != Fault::None;
      const std::string name =
          faulty && fault == Fault::StatementFails ? "refused" : "work " + std::to_string(i);
      if (!c.Run("INSERT INTO items (name) VALUES ($1)", {name})) return false;
      if (faulty && fault == Fault::Throws) throw std::runtime_error("the work threw");
      return !(faulty && fault == Fault::ReturnsFalse);
    };
  };
  WhileHoldingThePool(
      *db_,
      [&] {
        // One caller after the other, so that the batch's order is theirs.
        for (int i = 0; i < kWorks; ++i) {
          callers.emplace_back([&, i] {
            try {
              outcome[i] = db_->Transact(work(i)) ? 1 : 0;
            } catch (const std::runtime_error&) {
              outcome[i] = 2;
            }
            // Once Transact has returned, another session sees the row.
            visibleAfter[i] = CommittedRows("work " + std::to_string(i));
          });
          ASSERT_TRUE(WaitForQueued(*db_, i + 1));
        }
      },
      db_->Use().size);
  for (auto& t : callers) t.join();

  for (int i = 0; i < kWorks; ++i) {
    SCOPED_TRACE("work " + std::to_string(i));
    const bool faulty = i == kFaulty && fault != Fault::None;
    EXPECT_EQ(outcome[i], !faulty ? 1 : fault == Fault::Throws ? 2 : 0);
    EXPECT_EQ(visibleAfter[i], faulty ? 0 : 1);  // once, never twice
    // Without a fault every work ran once; with one, the batch stopped at it
    // and every work ran again alone but those after it, not yet run.
    EXPECT_EQ(runs[i], fault == Fault::None || i > kFaulty ? 1 : 2);
  }
  EXPECT_EQ(CommittedRows("refused"), 0);
  if (db_->dialect() == Dialect::Postgres && fault == Fault::None) {
    EXPECT_EQ(transactions, std::vector<std::string>(kWorks, transactions[0]));
  }
}

const BatchCase kBatchCases[] = {
    {"NoneFails", Fault::None},
    {"OneReturnsFalse", Fault::ReturnsFalse},
    {"OnesStatementFails", Fault::StatementFails},
    {"OneThrows", Fault::Throws},
};

INSTANTIATE_TEST_SUITE_P(
    Db, TransactTest,
    ::testing::Combine(::testing::Values(Backend::Sqlite, Backend::Postgres),
                       ::testing::ValuesIn(kBatchCases)),
    [](const ::testing::TestParamInfo<TransactTest::ParamType>& info) {
      return std::string(std::get<0>(info.param) == Backend::Sqlite ? "Sqlite" : "Postgres") +
             "_" + std::get<1>(info.param).name;
    });

// ---- Posts through the server ----------------------------------------------

class GroupCommitTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Start();
  }
  static std::string Json(const std::string& answer) {
    return std::string(R"({"secret":")") + kSecret +
           R"(","questionId":7,"groupName":"g","selectedAnswer":")" + answer + R"("})";
  }
  // Sends the posts (answer, request id) at once while the test holds the
  // database, so that they wait together and share one transaction; the
  // replies in the same order ("status body", "+replayed" when it was).
  std::vector<std::string> PostTogether(
      const std::vector<std::pair<std::string, std::string>>& posts) {
    std::vector<std::string> replies(posts.size());
    std::vector<std::thread> clients;
    WhileHoldingThePool(
        db(),
        [&] {
          for (size_t i = 0; i < posts.size(); ++i)
            clients.emplace_back([&, i] {
              auto res = PostForm("/admin/json.php", {{"jsonContent", Json(posts[i].first)}},
                                  posts[i].second);
              replies[i] = res ? std::to_string(res->status) + " " + res->body +
                                     (res->has_header("Idempotent-Replayed") ? " +replayed" : "")
                               : "no reply";
            });
          EXPECT_TRUE(WaitForQueued(db(), posts.size()));
        },
        db().Use().size);
    for (auto& t : clients) t.join();
    return replies;
  }
  int64_t Stored(const std::string& answer) {
    return std::stoll(
        One("SELECT COUNT(*) FROM text_answers WHERE selected_answer = $1", {answer}));
  }
};

TEST_P(GroupCommitTest, DuplicatesOfOneRequestIdInOneTransactionAreStoredOnce) {
  std::vector<std::pair<std::string, std::string>> posts;
  for (int i = 0; i < 12; ++i)
    posts.emplace_back(i % 3 == 0 ? "même" : "réponse " + std::to_string(i),
                       i % 3 == 0 ? "same-key" : "key-" + std::to_string(i));
  const std::vector<std::string> replies = PostTogether(posts);
  int replayed = 0;
  for (const std::string& r : replies) {
    EXPECT_TRUE(r.starts_with("200 stored")) << r;
    replayed += r.ends_with("+replayed");
  }
  EXPECT_EQ(replayed, 3);
  EXPECT_EQ(Stored("même"), 1);
  EXPECT_EQ(Count("text_answers"), 9);
  EXPECT_EQ(Count("idempotency"), 9);
}

TEST_P(GroupCommitTest, APostFailingInASharedTransactionFailsAloneAndIsStoredWhenSentAgain) {
  // The database refuses one answer, as a full disk or a broken row would.
  const std::string poison = db().dialect() == Dialect::Sqlite
      ? "CREATE TRIGGER poison BEFORE INSERT ON text_answers WHEN NEW.selected_answer = "
        "'poison' BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"
      : "CREATE FUNCTION poison() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
        "NEW.selected_answer = 'poison' THEN RAISE EXCEPTION 'refused by the test'; END IF; "
        "RETURN NEW; END $$; CREATE TRIGGER poison BEFORE INSERT ON text_answers FOR EACH ROW "
        "EXECUTE FUNCTION poison()";
  SqlResult r = db().With([&](SqlConnection& c) { return c.RunScript(poison); });
  ASSERT_TRUE(r) << r.error;
  std::vector<std::pair<std::string, std::string>> posts;
  for (int i = 0; i < 7; ++i)
    posts.emplace_back(i == 3 ? "poison" : "réponse " + std::to_string(i),
                       "key-" + std::to_string(i));
  posts.emplace_back("réponse 0", "key-0");  // a duplicate after the failure
  const std::vector<std::string> replies = PostTogether(posts);
  for (size_t i = 0; i < posts.size(); ++i) {
    SCOPED_TRACE(posts[i].second);
    EXPECT_EQ(replies[i].substr(0, 10), i == 3 ? "503 databa" : "200 stored");
    if (i != 3) {
      EXPECT_EQ(Stored(posts[i].first), 1);
    }
  }
  EXPECT_EQ(Stored("poison"), 0);
  EXPECT_EQ(Count("text_answers"), 6);
  // Nothing of the refused post was kept, its request id included: sent
  // again once the database takes it, it is stored, once.
  EXPECT_EQ(One("SELECT COUNT(*) FROM idempotency WHERE idem_key = 'key-3'"), "0");
  const char* cure = db().dialect() == Dialect::Sqlite ? "DROP TRIGGER poison"
                                                       : "DROP TRIGGER poison ON text_answers";
  r = db().With([&](SqlConnection& c) { return c.RunScript(cure); });
  ASSERT_TRUE(r) << r.error;
  auto again = PostForm("/admin/json.php", {{"jsonContent", Json("poison")}}, "key-3");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, "stored");
  EXPECT_EQ(Stored("poison"), 1);
  EXPECT_EQ(Count("text_answers"), 7);
}

INSTANTIATE_TEST_SUITE_P(Db, GroupCommitTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

}  // namespace
}  // namespace cp::server::test
