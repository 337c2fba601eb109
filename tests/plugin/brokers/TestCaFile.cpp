/*
 * Gives the broker tests one test certificate authority and one PEM file of its certificate, both
 * built on the first call and shared for the whole process.
 */
#include "tests/plugin/brokers/TestCaFile.h"

#include "platform/support/TextConv.h"
#include "tests/ScratchPaths.h"

namespace orv::test {

const TestCa& SharedCa() {
  static const TestCa ca("Orvella Broker Test CA");
  return ca;
}

const std::string& SharedCaFile() {
  static const std::string path = [] {
    // One folder for the whole process, removed when it ends.
    const std::string folder = MakeScratchFolder("orv-brokers");
    RemoveAtExit(folder);
    // Falls back to /tmp when no scratch folder could be made.
    const std::string file = (folder.empty() ? "/tmp" : folder) + "/Settings/cacert.pem";
    SharedCa().WriteCertificate(file);
    return file;
  }();
  return path;
}

std::wstring SharedCaFileW() { return Utf8ToWide(SharedCaFile()); }

}  // namespace orv::test
