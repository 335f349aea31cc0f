#include "engine/render/print.h"

#include <cups/cups.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace engine::render {

namespace {

std::string ServerName() {
  const char* s = cupsServer();
  return s ? s : "";
}

// Why CUPS could not give a default destination, as the user should read it.
std::string NoDestinationReason() {
  ipp_status_t status = cupsLastError();
  std::string detail = cupsLastErrorString() ? cupsLastErrorString() : "";
  if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL)
    return "cannot reach the print server " + ServerName() + (detail.empty() ? "" : ": " + detail);
  if (status == IPP_STATUS_ERROR_NOT_FOUND || status == IPP_STATUS_OK)
    return "no default printer is set up on the print server " + ServerName();
  return "cannot find the default printer on " + ServerName() + (detail.empty() ? "" : ": " + detail);
}

}  // namespace

PrintResult PrintPdf(const std::string& pdf_path, const std::string& title) {
  std::unique_ptr<cups_dest_t, void (*)(cups_dest_t*)> dest(
      cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr), [](cups_dest_t* d) { cupsFreeDests(1, d); });
  if (!dest) throw PrintError("cannot print: " + NoDestinationReason());
  // Word's defaults for a plain print: all pages, one copy, whatever the queue's own settings.
  cups_option_t* options = nullptr;
  int num_options = 0;
  for (int i = 0; i < dest->num_options; ++i)
    num_options = cupsAddOption(dest->options[i].name, dest->options[i].value, num_options, &options);
  num_options = cupsAddOption("copies", "1", num_options, &options);
  num_options = cupsRemoveOption("page-ranges", num_options, &options);
  int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, dest->name, pdf_path.c_str(), title.c_str(), num_options, options);
  cupsFreeOptions(num_options, options);
  if (job == 0) {
    std::string detail = cupsLastErrorString() ? cupsLastErrorString() : "unknown error";
    throw PrintError("cannot print on " + std::string(dest->name) + ": " + detail);
  }
  return {dest->name, job};
}

PrintResult PrintDocument(const model::Document& doc, const RevisionMarks& marks, const std::string& title) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) dir = "/tmp";
  std::string templ = (dir / "mirabend-print-XXXXXX.pdf").string();
  int fd = mkstemps(templ.data(), 4);
  if (fd < 0) throw PrintError("cannot print: cannot make a temporary file in " + dir.string());
  close(fd);
  struct Remove {
    std::string path;
    ~Remove() { std::remove(path.c_str()); }
  } remove{templ};
  try {
    WritePdf(doc, marks, templ, {.title = title});
  } catch (const RenderError& e) {
    throw PrintError(std::string("cannot print: ") + e.what());
  }
  return PrintPdf(templ, title);
}

}  // namespace engine::render
