#include "engine/render/print.h"

#include <dlfcn.h>

#include <memory>
#include <string_view>

#include "engine/common/module.h"
#include "engine/render/pdf_stream.h"
#include "engine/render/print_server.h"

// Set when the program links the print server's code itself.
extern "C" engine::render::PrintServer* mirabend_print_server() __attribute__((weak));

namespace engine::render {

namespace {

PrintResult Failed(const std::string& title, engine::WriteStage stage, const std::string& reason) {
  PrintResult r;
  r.error = engine::WriteError{title, stage, reason};
  return r;
}

// A print server for one print, from the module loaded on the first print; null with `why`.
std::unique_ptr<PrintServer> Connect(std::string& why) {
  using Make = PrintServer* (*)();
  static Make make = nullptr;
  static std::string error;
  if (!make && mirabend_print_server) make = &mirabend_print_server;
  if (!make && error.empty()) {
    if (void* module = engine::LoadModule("mirabend-print.so", error))
      if (!(make = reinterpret_cast<Make>(::dlsym(module, MIRABEND_PRINT_SERVER_SYMBOL))))
        error = "mirabend-print.so: " + std::string(MIRABEND_PRINT_SERVER_SYMBOL) + " is missing";
  }
  if (!make) {
    why = "the printing module cannot be loaded: " + error;
    return nullptr;
  }
  return std::unique_ptr<PrintServer>(make());
}

}  // namespace

PrintResult PrintPdf(const std::string& pdf_path, const std::string& title, Paper paper) {
  std::string why, dest;
  std::unique_ptr<PrintServer> server = Connect(why);
  if (!server || !server->FindDestination(dest, why)) return Failed(title, engine::WriteStage::Print, "cannot print: " + why);
  int job = server->PrintFile(pdf_path, title, paper, why);
  if (job == 0) return Failed(title, engine::WriteStage::Print, "cannot print on " + dest + ": " + why);
  return {dest, job, std::nullopt};
}

PrintResult PrintDocument(const model::Document& doc, const RevisionMarks& marks, const std::string& title) {
  std::string why, dest;
  std::unique_ptr<PrintServer> server = Connect(why);
  if (!server || !server->FindDestination(dest, why)) return Failed(title, engine::WriteStage::Print, "cannot print: " + why);
  // The job is made when the first page is laid out (its paper is the job's), and the PDF goes
  // to the server as it is drawn.
  int job = 0;
  auto start = [&](double width_pt, double height_pt) {
    job = server->StartJob(title, {width_pt, height_pt}, why);
    return job != 0;
  };
  auto send = [&](std::string_view bytes) { return server->Send(bytes, why); };
  PdfStream pdf(doc, marks, {.title = title}, send, start);
  // On this thread only: libcups keeps the default connection and its errors per thread.
  DrawLaidOut(doc, pdf, /*overlap=*/false);
  bool stopped = false;
  const std::string error = pdf.Finish(stopped);
  if (!error.empty() || stopped) {
    server->CancelJob();
    if (!error.empty()) return Failed(title, engine::WriteStage::Build, "cannot print: " + error);
    return Failed(title, engine::WriteStage::Print, "cannot print on " + dest + ": " + why);
  }
  if (!server->FinishJob(why)) return Failed(title, engine::WriteStage::Print, "cannot print on " + dest + ": " + why);
  return {dest, job, std::nullopt};
}

}  // namespace engine::render
