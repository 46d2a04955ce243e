// The WebDAV client beside libcurl on the same work, against a private Apache server
// (scripts/dav-fixture, started and stopped by the program): a 16 MiB download into a
// temporary file, and the listing of a folder of 1,000 files (one depth-1 PROPFIND
// whose answer libxml2 parses and selects with the same XPath as the client).
#include <remotix_factories.h>

#include <Vexbind_CoInit.h>
#include <vosk_Arrays.h>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include <kelmar/testing/TreePaths.h>

extern char** environ;

namespace {

constexpr std::size_t kBigFile = 16u << 20;
constexpr int kFolderFiles = 1000;

std::string g_http; // "http://127.0.0.1:<port>/"

bool RunFixture(const char* command)
{
    const std::string script = KelmarTest::TreePath(KELMAR_DAV_SCRIPT);
    const std::string fixture = KelmarTest::TreePath(KELMAR_DAV_FIXTURE);
    const char* argv[] = {script.c_str(), command, fixture.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, script.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The fixture's content for the benchmarks, written beside what it serves.
void MakeContent()
{
    const std::filesystem::path open =
        std::filesystem::path(KelmarTest::TreePath(KELMAR_DAV_FIXTURE)) / "htdocs" / "open";
    {
        std::ofstream big(open / "big16.bin", std::ios::binary);
        std::string block(1 << 16, '\0');
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 131 + 7);
        for (std::size_t done = 0; done < kBigFile; done += block.size())
            big.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    std::filesystem::create_directories(open / "many");
    for (int i = 0; i < kFolderFiles; ++i)
        std::ofstream(open / "many" / ("file" + std::to_string(i) + ".txt")) << "content of file " << i;
}

Textura::StringT<char16_t> Wide(const std::string& text)
{
    return Textura::StringT<char16_t>(std::u16string(text.begin(), text.end()).c_str());
}

void RemoveFile(const Textura::StringT<char16_t>& name)
{
    std::string narrow;
    for (int i = 0; i < name.Length(); ++i)
        narrow += static_cast<char>(name[i]);
    std::filesystem::remove(narrow);
}

void BM_DownloadToTempFile(benchmark::State& state)
{
    const Vexbind::CoInit com;
    const auto cred = Remotix::CreateDAVCredentials(Wide(g_http + "open/big16.bin"), u"", u"", false);
    const auto session = Remotix::CreateDAVSession(cred);
    for (auto _ : state) {
        Textura::StringT<char16_t> fileName;
        Faulter::ExceptionInfoPtr info;
        if (!session->DownloadToTempFile(cred, fileName, info)) {
            state.SkipWithError("the download failed");
            break;
        }
        state.PauseTiming();
        RemoveFile(fileName);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigFile));
}
BENCHMARK(BM_DownloadToTempFile)->Unit(benchmark::kMillisecond);

std::size_t WriteToFile(char* data, std::size_t size, std::size_t count, void* file)
{
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

void BM_DownloadToTempFile__libcurl(benchmark::State& state)
{
    const std::string url = g_http + "open/big16.bin";
    const std::string path = (std::filesystem::temp_directory_path() / "remotix-bench-curl.tmp").string();
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
        const CURLcode result = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        std::fclose(file);
        if (result != CURLE_OK) {
            state.SkipWithError("the download failed");
            break;
        }
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigFile));
}
BENCHMARK(BM_DownloadToTempFile__libcurl)->Unit(benchmark::kMillisecond);

void BM_GetChildren(benchmark::State& state)
{
    const Vexbind::CoInit com;
    const auto folder = Remotix::CreateDAVCollection(
        Remotix::CreateDAVCredentials(Wide(g_http + "open/many/"), u"", u"", false),
        Holdwell::CoPtr<IUnknown>());
    vosk::ArrayT<Holdwell::CoPtr<IUnknown>> children;
    for (auto _ : state) {
        Faulter::ExceptionInfoPtr info;
        if (!folder->GetChildren(
                Remotix::ObjectInserter(vosk::ArrayInserterT<Holdwell::CoPtr<IUnknown>>(&children)), true,
                true, info) ||
            children.Count() != kFolderFiles) {
            state.SkipWithError("the listing failed");
            break;
        }
    }
}
BENCHMARK(BM_GetChildren)->Unit(benchmark::kMillisecond);

std::size_t Append(char* data, std::size_t size, std::size_t count, void* text)
{
    static_cast<std::string*>(text)->append(data, size * count);
    return size * count;
}

void BM_GetChildren__libcurl(benchmark::State& state)
{
    const std::string url = g_http + "open/many/";
    const std::string body = "<?xml version=\"1.0\"?><d:propfind xmlns:d=\"DAV:\"><d:allprop/></d:propfind>";
    for (auto _ : state) {
        std::string answer;
        CURL* curl = curl_easy_init();
        curl_slist* headers = curl_slist_append(nullptr, "Depth: 1");
        headers = curl_slist_append(headers, "Content-Type: text/xml; charset=utf-8");
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PROPFIND");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
        const CURLcode result = curl_easy_perform(curl);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        xmlDocPtr doc = xmlReadMemory(answer.data(), static_cast<int>(answer.size()), nullptr, nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOBLANKS);
        int files = 0;
        if (doc) {
            xmlXPathContextPtr context = xmlXPathNewContext(doc);
            xmlXPathRegisterNs(context, BAD_CAST "dav", BAD_CAST "DAV:");
            context->node = reinterpret_cast<xmlNodePtr>(doc);
            xmlXPathObjectPtr responses =
                xmlXPathEvalExpression(BAD_CAST "dav:multistatus/dav:response", context);
            const int count = responses && responses->nodesetval ? responses->nodesetval->nodeNr : 0;
            for (int i = 1; i < count; ++i) {
                context->node = responses->nodesetval->nodeTab[i];
                for (const char* path : {"dav:href", "dav:propstat/dav:prop/dav:resourcetype/dav:collection",
                                         "dav:propstat/dav:prop"}) {
                    xmlXPathObjectPtr selected = xmlXPathEvalExpression(BAD_CAST path, context);
                    if (selected && selected->nodesetval && selected->nodesetval->nodeNr > 0 &&
                        path[4] == 'h')
                        benchmark::DoNotOptimize(xmlNodeGetContent(selected->nodesetval->nodeTab[0]));
                    xmlXPathFreeObject(selected);
                }
                ++files;
            }
            xmlXPathFreeObject(responses);
            xmlXPathFreeContext(context);
            xmlFreeDoc(doc);
        }
        if (result != CURLE_OK || files != kFolderFiles) {
            std::fprintf(stderr, "curl %d, %d files, %zu bytes: %.300s\n", static_cast<int>(result), files,
                         answer.size(), answer.c_str());
            state.SkipWithError("the listing failed");
            break;
        }
    }
}
BENCHMARK(BM_GetChildren__libcurl)->Unit(benchmark::kMillisecond);

// Prints every pair of a case and its peer with the ratios of their real and CPU times.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [name, peer] : m_times) {
            const std::size_t split = name.find("__");
            if (split == std::string::npos)
                continue;
            const auto ours = m_times.find(name.substr(0, split));
            if (ours == m_times.end())
                continue;
            std::printf("%-24s vs %-8s real %.2f  cpu %.2f\n", ours->first.c_str(),
                        name.substr(split + 2).c_str(), ours->second.first / peer.first,
                        ours->second.second / peer.second);
        }
    }

private:
    std::map<std::string, std::pair<double, double>> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!RunFixture("start")) {
        std::cerr << "bench_Remotix: the WebDAV fixture did not start\n";
        return 1;
    }
    std::ifstream urls(KelmarTest::TreePath(KELMAR_DAV_FIXTURE) + "/urls");
    for (std::string line; std::getline(urls, line);)
        if (line.rfind("http=", 0) == 0)
            g_http = line.substr(5);
    MakeContent();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    curl_global_cleanup();
    return RunFixture("stop") ? 0 : 1;
}
