#include "engine/render/print.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string_view>

#include "engine/render/pdf_stream.h"

namespace engine::render {

namespace {

// The server as the user would name it: a socket path, or host:port.
std::string ServerName() {
  const char* s = cupsServer();
  std::string name = s ? s : "";
  if (!name.empty() && name[0] != '/') name += ":" + std::to_string(ippPort());
  return name;
}

// Why CUPS could not give a default destination, as the user should read it.
std::string NoDestinationReason() {
  ipp_status_t status = cupsLastError();
  std::string detail = cupsLastErrorString() ? cupsLastErrorString() : "";
  // libcups reports an unreachable server much like an empty one; a connection tells them apart.
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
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
  if (status == IPP_STATUS_ERROR_NOT_FOUND || status == IPP_STATUS_OK)
    return "no default printer is set up on the print server " + ServerName();
  return "cannot find the default printer on " + ServerName() + (detail.empty() ? "" : ": " + detail);
}

PrintResult Failed(const std::string& title, engine::WriteStage stage, const std::string& reason) {
  PrintResult r;
  r.error = engine::WriteError{title, stage, reason};
  return r;
}

// A plain print: the queue's own settings, all pages, one copy, on `paper` when the queue
// knows that size. The caller frees the options (cupsFreeOptions).
int JobOptions(const cups_dest_t& dest, Paper paper, cups_option_t** options) {
  int num_options = 0;
  for (int i = 0; i < dest.num_options; ++i)
    num_options = cupsAddOption(dest.options[i].name, dest.options[i].value, num_options, options);
  num_options = cupsAddOption("copies", "1", num_options, options);
  num_options = cupsRemoveOption("page-ranges", num_options, options);
  if (paper.width_pt > 0 && paper.height_pt > 0) {
    // PWG sizes are in hundredths of millimetres.
    int w = static_cast<int>(std::lround(paper.width_pt * 2540.0 / 72.0));
    int h = static_cast<int>(std::lround(paper.height_pt * 2540.0 / 72.0));
    if (pwg_media_t* media = pwgMediaForSize(w, h); media && media->pwg)
      num_options = cupsAddOption("media", media->pwg, num_options, options);
  }
  return num_options;
}

using Dest = std::unique_ptr<cups_dest_t, void (*)(cups_dest_t*)>;

Dest DefaultDest() {
  return Dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr), [](cups_dest_t* d) { cupsFreeDests(1, d); });
}

std::string LastError() { return cupsLastErrorString() ? cupsLastErrorString() : "unknown error"; }

}  // namespace

PrintResult PrintPdf(const std::string& pdf_path, const std::string& title, Paper paper) {
  Dest dest = DefaultDest();
  if (!dest) return Failed(title, engine::WriteStage::Print, "cannot print: " + NoDestinationReason());
  cups_option_t* options = nullptr;
  int num_options = JobOptions(*dest, paper, &options);
  int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, dest->name, pdf_path.c_str(), title.c_str(), num_options, options);
  cupsFreeOptions(num_options, options);
  if (job == 0)
    return Failed(title, engine::WriteStage::Print, "cannot print on " + std::string(dest->name) + ": " + LastError());
  return {dest->name, job, std::nullopt};
}

PrintResult PrintDocument(const model::Document& doc, const RevisionMarks& marks, const std::string& title) {
  Dest dest = DefaultDest();
  if (!dest) return Failed(title, engine::WriteStage::Print, "cannot print: " + NoDestinationReason());
  const std::string on = "cannot print on " + std::string(dest->name) + ": ";
  // The job is made when the first page is laid out (its paper is the job's), and the PDF goes
  // to the server as it is drawn.
  int job = 0;
  bool sending = false;
  std::string refused;
  auto start = [&](double width_pt, double height_pt) {
    cups_option_t* options = nullptr;
    int num_options = JobOptions(*dest, {width_pt, height_pt}, &options);
    job = cupsCreateJob(CUPS_HTTP_DEFAULT, dest->name, title.c_str(), num_options, options);
    cupsFreeOptions(num_options, options);
    if (job == 0) {
      refused = LastError();
      return false;
    }
    sending = cupsStartDocument(CUPS_HTTP_DEFAULT, dest->name, job, title.c_str(), CUPS_FORMAT_PDF, 1) ==
              HTTP_STATUS_CONTINUE;
    if (!sending) refused = LastError();
    return sending;
  };
  auto send = [&](std::string_view bytes) {
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE) return true;
    refused = LastError();
    return false;
  };
  PdfStream pdf(doc, marks, {.title = title}, send, start);
  DrawLaidOut(doc, pdf);
  bool stopped = false;
  const std::string error = pdf.Finish(stopped);
  if (!error.empty() || stopped) {
    if (sending) cupsFinishDocument(CUPS_HTTP_DEFAULT, dest->name);
    if (job != 0) cupsCancelJob2(CUPS_HTTP_DEFAULT, dest->name, job, 0);
    if (!error.empty()) return Failed(title, engine::WriteStage::Build, "cannot print: " + error);
    return Failed(title, engine::WriteStage::Print, on + refused);
  }
  if (cupsFinishDocument(CUPS_HTTP_DEFAULT, dest->name) != IPP_STATUS_OK)
    return Failed(title, engine::WriteStage::Print, on + LastError());
  return {dest->name, job, std::nullopt};
}

}  // namespace engine::render
