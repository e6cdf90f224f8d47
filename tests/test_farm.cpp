// The README's render farms run as they are written: GNU parallel over ssh on hosts of the
// test's own (network namespaces, each with its own sshd, sharing this file system as a farm
// shares a network folder), and a Slurm array job on a one-node cluster of the test's own:
// every frame the frame a one-machine run writes, byte for byte. Root only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "tests/run_program.h"
#include "tests/test_files.h"

namespace {

constexpr int kHosts = 3, kFrames = 12;
const std::string kReadme = std::string(GOLDEN_FOLDER) + "/../../README.md";
// Two frames at a time on each host, where parallel would run as many as the host has cores:
// the three hosts are one machine, which the rest of the suite shares. GNU parallel takes
// options from PARALLEL as if they were on its command line, which stays as written.
constexpr char kParallelJobs[] = "PARALLEL='-j 2'";
// A run that has not ended in this time (some seconds are enough, under the sanitizers too)
// is stuck: ended, so that the test fails with its log and still ends the hosts or the
// cluster it made, where the suite's own limit would kill the test before it could.
constexpr char kRunLimit[] = "timeout -k 10 150";

void Replace(std::string* text, const std::string& what, const std::string& with) {
    size_t at = text->find(what);
    ASSERT_NE(at, std::string::npos) << what << " in " << *text;
    text->replace(at, what.size(), with);
}

void WriteFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr) << path;
    std::fputs(text.c_str(), file);
    std::fclose(file);
}

// The poses a farm's sequence goes between, in folder.
void WritePoses(const std::string& folder) {
    WriteFile(folder + "/a.pos", "0.2 3.1415927 -20 0 0 0 0\n10 10\n");
    WriteFile(folder + "/b.pos", "0.2 3.1415927 -30 0 0 0 0\n10 90\n25 1\n");
}

// The files of a folder, by name, with what each holds.
std::map<std::string, std::string> Files(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files[entry.path().filename()] = ReadWholeFile(entry.path());
    }
    return files;
}

// The address of host k (from 1) in the hosts file.
std::string HostAddress(const std::string& folder, int k) {
    std::istringstream hosts(ReadWholeFile(folder + "/hosts/hosts"));
    std::string host;
    for (int line = 0; line < k; ++line) {
        std::getline(hosts, host);
    }
    return host;
}

// Three hosts for each test, ended with all they started however the test ends.
class Farm : public testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "hosts of network namespaces need root";
        }
        folder = TestFilePath("farm");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "/hosts");
        name = "zk" + std::to_string(getpid()) + "h";
        std::string programs = std::filesystem::path(PencilRenderProgram()).parent_path();
        ASSERT_EQ(RunShell(Script() + " up '" + folder + "/hosts' " + name + " " +
                           std::to_string(kHosts) + " '" + programs + "'"),
                  0)
            << "the hosts could not be made";
        // ssh as the README sets it up for a farm, giving up on a silent host in seconds
        // where the README's settings take a minute.
        std::string settings = BlockIn(kReadme, "Host *");
        ASSERT_FALSE(settings.empty()) << "the README gives ssh's settings for a farm";
        Replace(&settings, "ServerAliveInterval 15", "ServerAliveInterval 1");
        Replace(&settings, "ServerAliveCountMax 3", "ServerAliveCountMax 2");
        Replace(&settings, "ConnectTimeout 10", "ConnectTimeout 2");
        WriteFile(folder + "/hosts/ssh_config", settings);
        // The hosts' keys taken as the README takes them before the first run: until then
        // ssh refuses every host.
        ASSERT_NE(InFolder("hosts", Ssh() + " " + HostAddress(folder, 1) + " true"), 0);
        EXPECT_EQ(ReadWholeFile(folder + "/hosts.err"), "Host key verification failed.\r\n");
        std::string keyscan = CommandIn(kReadme, "    ssh-keyscan ");
        Replace(&keyscan, "~/.ssh/known_hosts", "known_hosts");
        ASSERT_EQ(RunShell("cd '" + folder + "/hosts' && " + kRunLimit + " " + keyscan +
                           " 2>/dev/null </dev/null"),
                  0);
    }
    void TearDown() override {
        if (!name.empty()) {
            RunShell(Script() + " down '" + folder + "/hosts' " + name + " " +
                     std::to_string(kHosts));
        }
    }
    static std::string Script() { return std::string(GOLDEN_FOLDER) + "/../farm/hosts"; }
    // The ssh command as the farm's user has it set up: the key, the hosts taken as they are,
    // and the README's settings.
    std::string Ssh() {
        std::string ssh = ReadWholeFile(folder + "/hosts/ssh");
        ssh.pop_back();
        return ssh + " -F " + folder + "/hosts/ssh_config";
    }
    // Runs a shell command in folder/name with ssh as the hosts take it.
    int InFolder(const std::string& name, const std::string& command) {
        return RunShell("cd '" + folder + "/" + name + "' && " + kParallelJobs + " PARALLEL_SSH='" +
                        Ssh() + "' " + kRunLimit + " " + command + " </dev/null >/dev/null 2>'" +
                        folder + "/" + name + ".err'");
    }

    // Two job folders, "farm" and "one", each with the poses and the hosts file; one's
    // frames drawn on this machine alone.
    void PrepareJobs();
    // The farm's frames, every one as this machine alone draws it.
    void ExpectTheOneMachinesFrames();
    // The README's farm run with its second host dying by the shell command death once two
    // frames are drawn: every frame there, whole, and most drawn by the other hosts.
    void ExpectTheRunToOutliveItsSecondHost(const std::string& death);

    std::string folder, name;
};

// The README's farm from the folder it makes on, with fewer frames, each a mesh and a ray
// file as well.
std::string FarmCommand() {
    std::string command = BlockIn(kReadme, "mkdir -p frames");
    EXPECT_NE(command.find("parallel --sshloginfile hosts"), std::string::npos)
        << "the README gives the command";
    Replace(&command, "--frames 1000", "--frames " + std::to_string(kFrames));
    Replace(&command, "$(seq 0 999)", "$(seq 0 " + std::to_string(kFrames - 1) + ")");
    Replace(&command, "-o frames/frame-%04d.png",
            "-o frames/frame-%04d.png --ray frames/frame-%04d.ray --mesh frames/frame-%04d.glb");
    // One command of its lines, which what is put before it (the time limit, parallel's
    // settings) applies to whole.
    EXPECT_EQ(command.find('\''), std::string::npos) << command;
    return "bash -c '" + command + "'";
}

// How many frames each host drew, as the job log tells.
std::map<std::string, int> FramesByHost(const std::string& log) {
    std::istringstream lines(log);
    std::map<std::string, int> drawn;
    std::string line;
    std::getline(lines, line);
    for (; std::getline(lines, line);) {
        std::istringstream columns(line);
        std::string sequence, host;
        columns >> sequence >> host;
        ++drawn[host];
    }
    return drawn;
}

TEST_F(Farm, TheReadmesCommandDrawsEveryFrameAsOneMachineDoesOnEveryHost) {
    PrepareJobs();
    ASSERT_EQ(InFolder("farm", FarmCommand()), 0)
        << ReadWholeFile(folder + "/farm.err") << ReadWholeFile(folder + "/farm/farm.log");
    // Nothing of parallel's or ssh's, from hosts with sshd's stock limits: only each ray
    // file's notice.
    std::string notices;
    for (int k = 0; k < kFrames; ++k) {
        notices += "Ray file format output is buggy (qiro)\n";
    }
    EXPECT_EQ(ReadWholeFile(folder + "/farm.err"), notices);
    ExpectTheOneMachinesFrames();
    EXPECT_EQ(FramesByHost(ReadWholeFile(folder + "/farm/farm.log")).size(), size_t(kHosts))
        << ReadWholeFile(folder + "/farm/farm.log");
}

void Farm::ExpectTheRunToOutliveItsSecondHost(const std::string& death) {
    PrepareJobs();
    std::string farm = folder + "/farm";
    int status = RunShell(
        "cd '" + farm + "' && { " + kParallelJobs + " PARALLEL_SSH='" + Ssh() + "' " + kRunLimit +
        " " + FarmCommand() + " </dev/null >/dev/null 2>'" + farm + ".err' & job=$!; " +
        "until [ $(ls frames | grep -c png) -ge 2 ] || ! kill -0 $job 2>/dev/null; do "
        "sleep 0.1; done; " +
        death + "; wait $job; }");
    EXPECT_EQ(status, 0) << ReadWholeFile(farm + ".err") << ReadWholeFile(farm + "/farm.log");
    ExpectTheOneMachinesFrames();
    // The dead host drew fewer frames than each of the others, which drew the rest.
    std::string log = ReadWholeFile(farm + "/farm.log");
    std::map<std::string, int> drawn = FramesByHost(log);
    std::string dead = HostAddress(folder, 2);
    for (const auto& [host, frames] : drawn) {
        if (host != dead) {
            EXPECT_GT(frames, drawn[dead]) << log;
        }
    }
}

TEST_F(Farm, AHostThatDiesCostsOnlyTimeAndLeavesNoFrameHalfWritten) {
    // The second host's sshd and everything it runs killed, as a machine that goes down:
    // the frames it had are drawn again on the others.
    ExpectTheRunToOutliveItsSecondHost("kill $(cat '" + folder + "/hosts/sshd2.pid'); " +
                                       "for p in $(ip netns pids " + name +
                                       "2); do kill -9 $p; done");
}

TEST_F(Farm, AHostThatFallsSilentHoldsItsFramesOnlyAsLongAsSshWaits) {
    // The second host's network gone, as a machine whose power or cable goes: nothing tells
    // ssh, which gives up on it as the README sets it to, and the others draw its frames.
    ExpectTheRunToOutliveItsSecondHost("ip netns exec " + name + "2 ip link set " + name +
                                       "2p down");
}

void Farm::PrepareJobs() {
    for (const char* job : {"farm", "one"}) {
        std::string at = folder + "/" + job;
        std::filesystem::create_directories(at);
        std::filesystem::copy(folder + "/hosts/hosts", at + "/hosts");
        WritePoses(at);
    }
    std::filesystem::create_directories(folder + "/one/frames");
    ASSERT_EQ(InFolder("one", std::string(PencilRenderProgram()) +
                                  " --from a.pos --to b.pos --frames " + std::to_string(kFrames) +
                                  " -o frames/frame-%04d.png --ray frames/frame-%04d.ray "
                                  "--mesh frames/frame-%04d.glb"),
              0)
        << ReadWholeFile(folder + "/one.err");
}

void Farm::ExpectTheOneMachinesFrames() {
    std::map<std::string, std::string> farm = Files(folder + "/farm/frames"),
                                       one = Files(folder + "/one/frames");
    EXPECT_EQ(farm.size(), size_t(3 * kFrames));
    EXPECT_TRUE(farm == one) << "every file byte for byte the one-machine run's";
}

// A one-node Slurm cluster for the test, ended however the test ends.
class Cluster : public testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "a cluster of the test's own needs root";
        }
        folder = TestFilePath("cluster");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "/job");
        std::filesystem::create_directories(folder + "/one/frames");
        // Slurm's sockets are named in its folder, and a socket's name is short: the folder
        // is one of its own in /tmp.
        char short_folder[] = "/tmp/zk-slurm-XXXXXX";
        ASSERT_NE(mkdtemp(short_folder), nullptr);
        slurm = short_folder;
        ASSERT_EQ(RunShell(Script() + " up '" + slurm + "'"), 0)
            << ReadWholeFile(slurm + "/slurmctld.log") << ReadWholeFile(slurm + "/slurmd.log");
    }
    void TearDown() override {
        if (!slurm.empty()) {
            RunShell(Script() + " down '" + slurm + "'");
            std::filesystem::remove_all(slurm);
        }
    }
    static std::string Script() { return std::string(GOLDEN_FOLDER) + "/../farm/cluster"; }

    std::string folder, slurm;
};

TEST_F(Cluster, TheReadmesArrayJobDrawsEveryFrameAsOneMachineDoes) {
    std::string script = BlockIn(kReadme, "#!/bin/bash");
    ASSERT_NE(script.find("#SBATCH --array=0-999"), std::string::npos) << script;
    Replace(&script, "--array=0-999", "--array=0-" + std::to_string(kFrames - 1));
    Replace(&script, "--frames 1000", "--frames " + std::to_string(kFrames));
    std::string job = folder + "/job", one = folder + "/one";
    for (const std::string& at : {job, one}) {
        WritePoses(at);
    }
    WriteFile(job + "/frames.sbatch", script);
    // The tasks find pencil-render on the PATH they are given, as a cluster's users have it.
    std::string programs = std::filesystem::path(PencilRenderProgram()).parent_path();
    ASSERT_EQ(RunShell("cd '" + job + "' && PATH='" + programs + "':$PATH SLURM_CONF='" + slurm +
                       "/slurm.conf' " + std::string(kRunLimit) +
                       " sbatch --wait frames.sbatch >/dev/null 2>'" + job + ".err' </dev/null"),
              0)
        << ReadWholeFile(job + ".err");
    ASSERT_EQ(RunShell("cd '" + one + "' && " + PencilRenderProgram() +
                       " --from a.pos --to b.pos --frames " + std::to_string(kFrames) +
                       " -o frames/frame-%04d.png 2>/dev/null </dev/null"),
              0);
    std::map<std::string, std::string> drawn = Files(job + "/frames");
    EXPECT_EQ(drawn.size(), size_t(kFrames));
    EXPECT_TRUE(drawn == Files(one + "/frames")) << "every frame the one-machine run's";
    // A task that said nothing leaves no log.
    for (int k = 0; k < kFrames; ++k) {
        EXPECT_FALSE(std::filesystem::exists(job + "/frame-" + std::to_string(k) + ".log")) << k;
    }
    // One that fails keeps its log, which says why; drawn again, as the README says.
    std::filesystem::rename(job + "/a.pos", job + "/a.pos.away");
    EXPECT_NE(RunShell("cd '" + job + "' && PATH='" + programs + "':$PATH SLURM_CONF='" + slurm +
                       "/slurm.conf' " + std::string(kRunLimit) +
                       " sbatch --wait --array=3 frames.sbatch >/dev/null 2>/dev/null </dev/null"),
              0);
    EXPECT_EQ(ReadWholeFile(job + "/frame-3.log"),
              "Error: couldn't read position file a.pos: No such file or directory\n");
}

}  // namespace
