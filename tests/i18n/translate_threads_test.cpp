// The translate function is replaced on the worker thread and used on the main thread.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "i18n/i18n.h"
#include "threads/handover.h"

namespace korvane::i18n {
namespace {

TEST(I18nThreads, LocaleChosenOnWorkerIsSeenAfterHandOver) {
  threads::HandOver<int> timeoutChannel;
  std::thread worker([&] {
    // The function is installed before the send, and the main thread calls T only after its
    // receive, so it meets the French function without having set one itself.
    setT(initWithLocale("fr"));
    timeoutChannel.send(1);
    EXPECT_EQ(T("time remaining"), "temps restant");
  });
  timeoutChannel.receive();
  EXPECT_EQ(T("Performing {{.Command}} command", {{"Command", "korvane-show"}}),
            "Exécution de la commande korvane-show");
  worker.join();
  setT({});
}

TEST(I18nThreads, FirstMessagesFromSeveralThreadsAtOnce) {
  setT(initWithLocale("fr"));
  std::vector<std::thread> threads;
  // Sized before the threads start: each thread writes only its own element, so the strings need
  // no lock.
  std::vector<std::string> seen(4);
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] {
      seen[i] = T("Invalid URL: {{.Url}}", {{"Url", "u"}});
      // Threads 0 and 2 put in another French function while others may still be translating;
      // whichever one a call meets, the text is the same.
      if (i % 2 == 0) setT(initWithLocale("fr"));
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& text : seen) EXPECT_EQ(text, "URL non valide : u");
  setT({});
}

}  // namespace
}  // namespace korvane::i18n
