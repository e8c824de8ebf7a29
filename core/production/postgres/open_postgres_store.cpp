#include "core/production/postgres/open_postgres_store.h"

#include <array>
#include <optional>
#include <utility>

#include "core/production/postgres/module_entry.h"
#include "core/production/postgres/store_settings.h"
#include "platform/dynlib.h"
#include "platform/error.h"
#include "platform/libpath.h"

namespace flashet {
namespace {

constexpr const char* kModuleName = "production_store_pg.so";

// An error the module raised, raised again as one of this side's own: its object would otherwise
// live in code that the store's end unmaps while the error is still on its way to the caller.
template <typename Call>
decltype(auto) Forward(Call&& call) {
  try {
    return call();
  } catch (const Error& error) {
    throw Error(error.what());
  }
}

// The store the module made, answering for it while keeping the module mapped: the store is
// destroyed first, the module closed after (members end in reverse order).
class ModuleStore final : public PostgresStore {
 public:
  ModuleStore(DynamicLibrary module, std::unique_ptr<PostgresStore> store)
      : module_(std::move(module)), store_(std::move(store)) {}

  std::string Describe() const override { return store_->Describe(); }
  std::optional<uint32_t> NextUnused() override {
    return Forward([&] { return store_->NextUnused(); });
  }
  void CheckReachable() override { Forward([&] { store_->CheckReachable(); }); }
  uint32_t Claim(const ProductionRun& run, std::optional<uint32_t> requested,
                 uint32_t limit) override {
    return Forward([&] { return store_->Claim(run, requested, limit); });
  }
  FinishProblem Finish(const ProductionRun& run, const ProductionRecord& record) override {
    return Forward([&] { return store_->Finish(run, record); });
  }
  std::string DescribeDatabase() const override { return store_->DescribeDatabase(); }
  bool CreateCounter(uint32_t first, uint32_t last) override {
    return Forward([&] { return store_->CreateCounter(first, last); });
  }
  std::string RecordLines(bool every_product) override {
    return Forward([&] { return store_->RecordLines(every_product); });
  }
  SpoolReplay ReplaySpool() override { return Forward([&] { return store_->ReplaySpool(); }); }

 private:
  DynamicLibrary module_;
  std::unique_ptr<PostgresStore> store_;
};

}  // namespace

std::unique_ptr<PostgresStore> OpenPostgresStore(const std::string& conninfo,
                                                 const std::string& product,
                                                 const std::string& spool_file) {
  const std::string path = ResolveLibPath() + kModuleName;
  std::optional<DynamicLibrary> module;
  FlashetOpenPostgresStore open = nullptr;
  try {
    module.emplace(path);
    open = module->ResolveAs<FlashetOpenPostgresStore>(FLASHET_OPEN_POSTGRES_STORE);
  } catch (const DynamicLibraryError& error) {
    throw Error("The PostgreSQL store cannot be used: " + error.loader_text() + ".");
  }
  const FlashetPostgresStoreSettings settings{conninfo.c_str(), product.c_str(),
                                              spool_file.c_str()};
  std::array<char, 1024> error{};
  std::unique_ptr<PostgresStore> store(open(&settings, error.data(), error.size()));
  if (!store) throw Error(error.data());
  return std::make_unique<ModuleStore>(std::move(*module), std::move(store));
}

std::unique_ptr<PostgresStore> OpenConfiguredPostgresStore(
    const std::optional<std::string>& conninfo, const std::optional<std::string>& product) {
  const std::optional<std::string> configured = ConfiguredProductionStore(conninfo);
  if (!configured) return nullptr;
  return OpenPostgresStore(*configured, ProductName(product), ProductionSpoolFile());
}

}  // namespace flashet
