#pragma once
// A fresh engine with the analytics client over loopback HTTP, for the services' tests. The client goes
// before the engine, as in the program, so no worker callback outlives the components it calls.
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/device/Http.h"
#include "platform/sdk/analytics/AnalyticsClient.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"
#include "support/http/TestHttpServer.h"

class ServicesFixture : public EngineTest {
protected:
    ServicesFixture() { Http::SetClient(&http); }
    ~ServicesFixture() override {
        if (analytics) analytics->Shutdown(std::chrono::steady_clock::now());
        AnalyticsClient::SetCurrent(nullptr);
        Http::SetClient(nullptr);
    }

    // The client, with remote configuration from `configPath` of the test server ("" for none).
    AnalyticsClient& StartAnalytics(const std::string& configPath = "/config") {
        AnalyticsClient::Setup setup;
        setup.dataDir = dir.path / "data";
        setup.remoteConfigUrl = configPath.empty() ? "" : server.Url(configPath);
        setup.http = &http;
        analytics = std::make_unique<AnalyticsClient>(setup);
        AnalyticsClient::SetCurrent(analytics.get());
        return *analytics;
    }

    // Steps frames, a millisecond of wall time apart, until `done` holds; false when it never did.
    bool FramesUntil(const std::function<bool()>& done, int maxFrames = 5000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            engine.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    TempDir dir;
    TestHttpServer server;
    HttpClient http;
    std::unique_ptr<AnalyticsClient> analytics;
};
