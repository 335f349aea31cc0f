/*
 * Takes a document from layout to a CUPS job by way of a temporary PDF file. The document is laid
 * out once, and those pages give both the PDF and the paper size. The file is then submitted to
 * the default destination under the queue's own options, with a few of them overridden. Failures
 * come back as a result carrying an error, not as a job id.
 */
#include "engine/render/print.h"

#include <cups/cups.h>
#include <cups/pwg.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/layout/text_layout.h"
#include "engine/render/pdf_writer.h"

namespace engine::render {

namespace {

// The server as the user would name it: a socket path, or host:port.
std::string ServerName() {
  // A name starting with a slash is a socket path and gets no port; a host such as localhost on
  // port 631 reads localhost:631.
  const char* s = cupsServer();
  std::string name = s ? s : "";
  if (!name.empty() && name[0] != '/') name += ":" + std::to_string(ippPort());
  return name;
}

// Why CUPS could not give a default destination, as the user should read it.
std::string NoDestinationReason() {
  // The status and text are taken before the test connection below, which can overwrite the last
  // error of CUPS.
  ipp_status_t status = cupsLastError();
  std::string detail = cupsLastErrorString() ? cupsLastErrorString() : "";
  // libcups reports an unreachable server much like an empty one; a connection tells them apart.
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
  // The attempt waits at most 5000 milliseconds. A socket path that does not exist gets a more
  // exact message.
  if (http == nullptr) {
    std::string server = ServerName();
    std::error_code ec;
    if (!server.empty() && server[0] == '/' && !std::filesystem::exists(server, ec))
      return "cannot reach the print server " + server + ": no such socket";
    return "cannot reach the print server " + server;
  }
  httpClose(http);
  if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
    return "cannot reach the print server " + ServerName() + (detail.empty() ? "" : ": " + detail);
  // The server has answered the connection by now, so these codes mean that it has no default
  // destination.
  if (status == IPP_STATUS_ERROR_NOT_FOUND || status == IPP_STATUS_OK)
    return "no default printer is set up on the print server " + ServerName();
  return "cannot find the default printer on " + ServerName() + (detail.empty() ? "" : ": " + detail);
}

PrintResult Failed(const std::string& title, engine::WriteStage stage, const std::string& reason) {
  PrintResult r;
  r.error = engine::WriteError{title, stage, reason};
  return r;
}

}  // namespace

PrintResult PrintPdf(const std::string& pdf_path, const std::string& title, Paper paper) {
  // The deleter frees the destination on every return; its name is used until the end and copied
  // into the result.
  std::unique_ptr<cups_dest_t, void (*)(cups_dest_t*)> dest(
      cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr), [](cups_dest_t* d) { cupsFreeDests(1, d); });
  if (!dest) return Failed(title, engine::WriteStage::Print, "cannot print: " + NoDestinationReason());
  // A plain print: the queue's own settings, all pages, one copy.
  cups_option_t* options = nullptr;
  int num_options = 0;
  // cupsAddOption returns the new count and may move the array, so both have to be carried along.
  for (int i = 0; i < dest->num_options; ++i)
    num_options = cupsAddOption(dest->options[i].name, dest->options[i].value, num_options, &options);
  // Set after the queue's options, so that it replaces a saved number of copies; a saved page
  // range is dropped likewise.
  num_options = cupsAddOption("copies", "1", num_options, &options);
  num_options = cupsRemoveOption("page-ranges", num_options, &options);
  if (paper.width_pt > 0 && paper.height_pt > 0) {
    // PWG sizes are in hundredths of millimetres.
    int w = static_cast<int>(std::lround(paper.width_pt * 2540.0 / 72.0));
    // Letter paper, 612 by 792 points, gives 21590 by 27940. If no media name is found for the
    // size, the queue's own setting stands.
    int h = static_cast<int>(std::lround(paper.height_pt * 2540.0 / 72.0));
    if (pwg_media_t* media = pwgMediaForSize(w, h); media && media->pwg)
      num_options = cupsAddOption("media", media->pwg, num_options, &options);
  }
  int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, dest->name, pdf_path.c_str(), title.c_str(), num_options, options);
  cupsFreeOptions(num_options, options);
  if (job == 0) {
    std::string detail = cupsLastErrorString() ? cupsLastErrorString() : "unknown error";
    return Failed(title, engine::WriteStage::Print, "cannot print on " + std::string(dest->name) + ": " + detail);
  }
  return {dest->name, job, std::nullopt};
}

PrintResult PrintDocument(const model::Document& doc, const RevisionMarks& marks, const std::string& title) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) dir = "/tmp";
  std::string templ = (dir / "mirabend-print-XXXXXX.pdf").string();
  // Creates the file and fills in the X's within templ. The 4 is the length of ".pdf", which has
  // to stay last.
  int fd = mkstemps(templ.data(), 4);
  if (fd < 0) return Failed(title, engine::WriteStage::Write, "cannot print: cannot make a temporary file in " + dir.string());
  close(fd);
  // Declared once the file exists, so each return below removes it, after PrintPdf has finished
  // with it.
  struct Remove {
    std::string path;
    ~Remove() { std::remove(path.c_str()); }
  } remove{templ};
  Paper paper;
  {
    layout::TextLayout layout({.glyphs = true});
    layout.Rebuild(doc);
    const auto& pages = layout.Pages();
    // Page sizes are in twips, 20 to the point: 12240 becomes 612. Without pages the paper stays
    // zero.
    if (!pages.empty()) paper = {pages.front().width / 20.0, pages.front().height / 20.0};
    // The file already exists, made by mkstemps, so this relies on replace_existing being true by
    // default.
    if (auto e = WritePdf(doc, pages, marks, templ, {.title = title})) return Failed(title, e->stage, "cannot print: " + e->ToString());
  }
  return PrintPdf(templ, title, paper);
}

}  // namespace engine::render
