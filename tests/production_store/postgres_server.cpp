#include "tests/production_store/postgres_server.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "tests/support/process.h"

namespace flashet::test {
namespace {

constexpr const char* kServerUser = "postgres";

bool RunsAsRoot() { return ::geteuid() == 0; }

// The tool run as the server's user when this process is root, else as ourselves.
ProcessResult RunTool(const std::string& program, const std::vector<std::string>& arguments) {
  if (!RunsAsRoot()) return RunProcess(program, arguments, {}, ErrorStream::kIntoOutput);
  std::vector<std::string> wrapped = {"-u", kServerUser, "--", program};
  wrapped.insert(wrapped.end(), arguments.begin(), arguments.end());
  return RunProcess("runuser", wrapped, {}, ErrorStream::kIntoOutput);
}

void Check(const ProcessResult& result, const std::string& what) {
  if (result.exit_code != 0) throw std::runtime_error(what + " failed:\n" + result.out);
}

// Hands the folder to the server's user, who must own the cluster and write its socket there.
void GiveToServerUser(const std::filesystem::path& folder) {
  const passwd* user = ::getpwnam(kServerUser);
  if (user == nullptr) throw std::runtime_error("no user postgres to run the server as");
  if (::chown(folder.c_str(), user->pw_uid, user->pw_gid) != 0) {
    throw std::runtime_error("cannot hand " + folder.string() + " to postgres");
  }
}

std::string UserName() {
  if (RunsAsRoot()) return kServerUser;
  const passwd* user = ::getpwuid(::geteuid());
  return user != nullptr ? user->pw_name : "postgres";
}

}  // namespace

std::optional<std::string> PostgresServer::Binaries() {
  std::vector<std::filesystem::path> candidates;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
    candidates.push_back(entry.path() / "bin");
  }
  for (const std::filesystem::path& folder : candidates) {
    if (std::filesystem::exists(folder / "initdb") && std::filesystem::exists(folder / "pg_ctl") &&
        std::filesystem::exists(folder / "postgres")) {
      return folder.string();
    }
  }
  return std::nullopt;
}

PostgresServer::PostgresServer() : binaries_(Binaries().value_or("")), folder_("postgres") {
  if (binaries_.empty()) throw std::runtime_error("the PostgreSQL server is not installed");
  if (RunsAsRoot()) GiveToServerUser(folder_.path());
  data_ = folder_.file("data");
  Check(RunTool(binaries_ + "/initdb",
                {"--no-sync", "-A", "trust", "-U", UserName(), "-D", data_}),
        "initdb");
  conninfo_ = "host=" + folder_.path().string() + " port=5432 dbname=postgres user=" + UserName();
  Start();
}

PostgresServer::~PostgresServer() {
  if (running_) PgCtl("stop", "immediate");
}

std::string PostgresServer::PgCtl(const std::string& action, const std::string& mode) const {
  std::vector<std::string> arguments = {"-D", data_, "-w", "-t", "60"};
  if (action == "start") {
    // No TCP at all; the socket only in the test's folder; nothing waits for the disk.
    arguments.insert(arguments.end(),
                     {"-l", folder_.file("server.log"), "-o",
                      "-p 5432 -c listen_addresses='' -k " + folder_.path().string() + " -c fsync=off"});
  } else {
    arguments.insert(arguments.end(), {"-m", mode});
  }
  arguments.push_back(action);
  const ProcessResult result = RunTool(binaries_ + "/pg_ctl", arguments);
  if (result.exit_code != 0) return result.out;
  return "";
}

void PostgresServer::Stop(const std::string& mode) {
  const std::string problem = PgCtl("stop", mode);
  if (!problem.empty()) throw std::runtime_error("pg_ctl stop failed:\n" + problem);
  running_ = false;
}

void PostgresServer::Start() {
  const std::string problem = PgCtl("start", "");
  if (!problem.empty()) {
    throw std::runtime_error("pg_ctl start failed:\n" + problem + "\n" +
                             ReadFile(folder_.file("server.log")));
  }
  running_ = true;
}

std::string PostgresServer::Query(const std::string& sql) const {
  const ProcessResult result =
      RunProcess(binaries_ + "/psql", {"-X", "-A", "-t", "-q", "-v", "ON_ERROR_STOP=1", "-d",
                                       conninfo_, "-c", sql},
                 {}, ErrorStream::kSeparate);
  if (result.exit_code != 0) throw std::runtime_error("psql failed: " + result.err);
  return result.out;
}

}  // namespace flashet::test
