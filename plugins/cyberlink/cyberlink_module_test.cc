// The module's exports and the host records it hands out, as the editor
// reads them; the handlers' checks of their records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plugins/cyberlink/testing/cyberlink_test_env.h"
#include "plugins/testing/hostile_objects.h"

namespace {

using cyberlink_test::Environment;
using cyberlink_test::PluginTest;

// Follows the descriptor that init hands out to its DSPs and their shared parameter table, then
// calls deinit and single handlers with good, null and wild arguments. The DLL is loaded once for
// the whole program, so the tests share one module, and a test that calls deinit ends with another
// init to leave the module initialised for whichever test runs next. The handler tests start from
// a host whose effect is not yet created, so that the work of create itself can be seen. Results
// are read from the HRESULT, the error texts and the recorded Ql_ calls.
class ModuleTest : public PluginTest {};

TEST_F(ModuleTest, TheModuleDescriptorNamesTheModuleAndItsTwoDsps) {
  cyberlink::DspModuleInfo* module = nullptr;
  ASSERT_EQ(S_OK, Environment::plugin().init(&module));
  ASSERT_NE(nullptr, module);
  EXPECT_EQ(11u, module->version);
  EXPECT_STREQ("Korval Mirelanta", module->name);
  EXPECT_STREQ("Korval Mirelanta", module->name2);
  EXPECT_STREQ("Korval", module->company);
  EXPECT_EQ(Environment::plugin().module, module->module);
  // After init the resource module is the DLL itself; the deinitialisation test swaps this handle
  // and expects init to restore it.
  EXPECT_EQ(module->module, module->resourceModule);
  EXPECT_EQ(2u, module->dspCount);
  EXPECT_EQ(0u, module->reserved72);

  const struct {
    const char* id;
    const char* nameId;
    const char* descriptionId;
    int32_t words[13];
    const char* subclass;
  } dsps[] = {
      {"DSP_VI_Korval_Mirelanta_Filter", "IDS_DSP_Vi_Mirelanta_Filter", "IDS_DSP_Vi_Mirelanta_Filter_Desc",
       {10, 1102, 2, 1, 1, 0, 0, 1, 0, 1, 1, 0, 0}, "DSP_SUBCLASS_V_VI_KORVAL"},
      {"DSP_TR_Korval_Mirelanta_Filter", "IDS_DSP_Tr_Mirelanta_Filter", "IDS_DSP_Tr_Mirelanta_Filter_Desc",
       {20, 1101, 2, 1, 2, 0, 0, 1, 0, 1, 1, 0, 0}, "DSP_SUBCLASS_V_TR_KORVAL"},
  };
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(dsps[i].id);
    const cyberlink::DspInfo& dsp = module->dsps[i];
    EXPECT_STREQ(dsps[i].id, dsp.id);
    EXPECT_STREQ(dsps[i].nameId, dsp.nameId);
    EXPECT_STREQ(dsps[i].descriptionId, dsp.descriptionId);
    EXPECT_STREQ("Korval", dsp.company);
    EXPECT_EQ(0, memcmp(dsps[i].words, dsp.words, sizeof(dsp.words)));
    for (int32_t two : dsp.twos) EXPECT_EQ(2, two);
    // Both DSPs point at one table, so a change to P1 or P2 reaches the filter and the transition
    // alike.
    EXPECT_EQ(module->dsps[0].params, dsp.params);
    EXPECT_EQ(module, dsp.module);
    EXPECT_EQ(48u, dsp.instanceDataSize);
    EXPECT_NE(nullptr, dsp.handlers.create);
    EXPECT_NE(nullptr, dsp.handlers.close);
    EXPECT_EQ(nullptr, dsp.handlers.reserved8);
    EXPECT_NE(nullptr, dsp.handlers.check);
    EXPECT_STREQ(dsps[i].subclass, dsp.subclass);
  }
  // Open sets the effect's kind, so the two DSPs need an open handler each.
  EXPECT_NE(module->dsps[0].handlers.open, module->dsps[1].handlers.open);

  // The parameter table: P1 a float from 0 to 1 (default 0.5), P2 the bin.
  const cyberlink::ParamInfo* params = module->dsps[0].params;
  EXPECT_STREQ("P1", params[0].name);
  EXPECT_STREQ("FX_Name", params[0].fxName);
  EXPECT_STREQ("FX_Desc", params[0].fxDesc);
  const float floats[6] = {0.0f, 1.0f, 0.5f, 0.0f, 0.0f, 1.0f};
  // The values are untyped pointers, so the cast must match the parameter: floats for P1, with the
  // default 0.5 at index 2.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(floats[i], *static_cast<const float*>(params[0].values[i]));
  EXPECT_EQ(5, params[0].type);
  EXPECT_EQ(2, params[0].word88);
  EXPECT_EQ(4, params[0].size);
  EXPECT_EQ(1, params[0].word96);
  EXPECT_EQ(0, params[0].word112);
  EXPECT_EQ(-1, params[0].word116);
  EXPECT_STREQ("P2", params[1].name);
  EXPECT_EQ(19, params[1].type);
  EXPECT_EQ(8, params[1].size);
  EXPECT_EQ(1, params[1].word112);
  // P2's value is itself a pointer to a bin, hence its size of 8 and the second dereference here.
  // The default bin's size of 8 is its header alone, with no project bytes after it.
  const auto* defaultBin = *static_cast<const cyberlink::ParamBin* const*>(params[1].values[2]);
  EXPECT_EQ(8u, defaultBin->size);
  // Compares addresses, not contents: the six entries share the one default bin pointer.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(params[1].values[2], params[1].values[i]);

  // The export is a variable, not a function: GetProcAddress gives the address of a char pointer,
  // which has to be read once to reach the text.
  auto* slot = reinterpret_cast<const char* const*>(GetProcAddress(Environment::plugin().module, "gb_VersionString"));
  ASSERT_NE(nullptr, slot);
  const char* version = *slot;
  ASSERT_NE(nullptr, version);
  // The 33 characters are the whole literal without its terminator, so more text may follow the
  // version number. The date is checked separately as the last 12 characters.
  EXPECT_EQ(0, strncmp(version, "$VER: Mirelanta-Cyberlink 4.0.289", 33));
  const std::string text = version;
  EXPECT_EQ("(26.11.2020)", text.substr(text.size() - 12));
}

TEST_F(ModuleTest, DeInitialisationLetsTheResourceModuleGo) {
  cyberlink::DspModuleInfo* module = nullptr;
  ASSERT_EQ(S_OK, Environment::plugin().init(&module));
  // A resource module of the host's own is freed; the plug-in's own is not.
  ASSERT_EQ(nullptr, GetModuleHandleA("msimg32.dll"));
  // This load takes the only reference to the library, which was not in the process before. When
  // deinit frees it, the name can no longer be found, and that is how the release is seen.
  module->resourceModule = LoadLibraryA("msimg32.dll");
  ASSERT_NE(nullptr, module->resourceModule);
  EXPECT_EQ(S_OK, Environment::plugin().deinit());
  EXPECT_EQ(nullptr, module->resourceModule);
  EXPECT_EQ(nullptr, GetModuleHandleA("msimg32.dll"));
  ASSERT_EQ(S_OK, Environment::plugin().init(&module));
  EXPECT_EQ(module->module, module->resourceModule);
  EXPECT_EQ(S_OK, Environment::plugin().deinit());
  // This deinit ran with the resource handle equal to the DLL's own. Freeing that handle would
  // have dropped a reference the test program still needs for its later calls.
  EXPECT_EQ(Environment::plugin().module, GetModuleHandleA("KorvalMirelanta20.dll"));
  ASSERT_EQ(S_OK, Environment::plugin().init(&module));
}

// A wild out pointer faults inside the export, which answers failed and
// leaves a crash report; the module is still there to initialise.
TEST_F(ModuleTest, AWildOutPointerAnswersFailed) {
  EXPECT_EQ(E_FAIL, Environment::plugin().init(plugins_testing::Wild<cyberlink::DspModuleInfo*>()));
  EXPECT_TRUE(plugins_testing::HasAccessViolationReport(Environment::capture().texts()));
  cyberlink::DspModuleInfo* module = nullptr;
  EXPECT_EQ(S_OK, Environment::plugin().init(&module));
  EXPECT_EQ(S_OK, Environment::plugin().deinit());
  EXPECT_EQ(S_OK, Environment::plugin().init(&module));
}

TEST_F(ModuleTest, HandlersCheckTheirRecordsFirst) {
  auto host = MakeHost(false, false);
  const cyberlink::DspHandlers& handlers = host->handlers();
  EXPECT_EQ(E_POINTER, handlers.create(nullptr));
  EXPECT_EQ(E_POINTER, handlers.render(nullptr));
  EXPECT_EQ(E_POINTER, handlers.setSource(0, nullptr));
  EXPECT_EQ(E_POINTER, handlers.edit(nullptr, nullptr));
  EXPECT_EQ(E_POINTER, handlers.check(nullptr));
  EXPECT_EQ(E_POINTER, handlers.destroy(nullptr));
  // Works on a copy, so that the host's own record keeps its data pointer for the successful check
  // further down.
  cyberlink::DspInstance record = host->record();
  record.instData = nullptr;
  EXPECT_EQ(E_POINTER, handlers.create(&record));
  EXPECT_EQ(E_POINTER, handlers.open(&record));
  EXPECT_EQ(E_POINTER, handlers.check(&record));
  // Destroying an effect without its data has nothing to free.
  EXPECT_EQ(S_OK, handlers.destroy(&record));
  EXPECT_EQ(S_OK, handlers.check(&host->record()));
  const std::vector<std::string> errors = Errors();
  // Six null records and three records without instance data make nine errors. The destroy of the
  // copy and the check of the whole record add none.
  ASSERT_EQ(9u, errors.size());
  // A result of 0 means the text starts with this prefix; what follows the file name is left open.
  // Index 6 is the create without data, index 7 the open.
  EXPECT_EQ(0u, errors[0].find("\a Wrong Pointer fData at: .\\VideoFilter:"));
  EXPECT_EQ(0u, errors[6].find("\a Wrong Pointer fData->m_pInstData at: .\\VideoFilter:"));
  EXPECT_EQ(0u, errors[7].find("\a Wrong Pointer CDspData at: .\\VideoFilter:"));
  // The checks come before any use of the library, so not one Ql_ call is recorded.
  EXPECT_TRUE(Log().empty());
}

TEST_F(ModuleTest, CreateGivesTheEmptyDefaultBinAndAnInstance) {
  auto host = MakeHost(true, false);
  // An empty bin, or none, becomes the default one.
  host->SetCurrentBin(cyberlink_host::BinBytes({}));
  EXPECT_EQ(S_OK, host->handlers().create(&host->record()));
  ASSERT_NE(nullptr, host->currentBin());
  EXPECT_EQ(8u, host->currentBin()->size);
  EXPECT_EQ(std::vector<std::string>{"Ql_NewInstance"}, Calls());
  // Open sets the kind and keeps the instance; close frees it.
  EXPECT_EQ(S_OK, host->handlers().open(&host->record()));
  // This byte of the instance data is 0 for the transition made here. The list of calls below
  // shows that open made no second instance.
  EXPECT_EQ(0, host->instanceData()[16]);
  EXPECT_EQ(S_OK, host->handlers().close(&host->record()));
  EXPECT_EQ((std::vector<std::string>{"Ql_NewInstance", "Ql_Free_h"}), Calls());
}

// The host hands a stored project back before it creates the effect (a
// project opened again): both kinds keep it, and the render loads it.
TEST_F(ModuleTest, CreateKeepsAStoredProject) {
  for (bool transition : {false, true}) {
    SCOPED_TRACE(transition);
    auto host = MakeHost(transition, false);
    host->SetCurrentBin(cyberlink_host::BinBytes(cyberlink_test::Text("old project")));
    EXPECT_EQ(S_OK, host->Create());
    EXPECT_EQ(cyberlink_test::Text("old project"), host->CurrentProject());
    standin_.ClearLog();
    ASSERT_EQ(S_OK, host->Render());
    // Stored bytes go through Ql_ObtainPrj_hai; Ql_ObtainPrj_hi is the call for an empty bin and
    // would mean that create had replaced the project with the default.
    ASSERT_EQ(1u, LinesOf("Ql_ObtainPrj_hai").size());
    EXPECT_TRUE(LinesOf("Ql_ObtainPrj_hi").empty());
  }
}

}  // namespace
