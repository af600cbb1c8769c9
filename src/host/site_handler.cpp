// Answers the engine's requests to the private origin from memory, inside its callback: each
// answer gets a fresh stream with its own copy of the bytes. Without an environment, or when
// anything fails on the way, the request stays unanswered and the engine handles it itself.
#include "host/handlers.h"
#include "host/host_state.h"
#include "host/static_handler.h"
#include "host/virtual_site.h"

#include <shlwapi.h>

namespace {

struct WebResourceRequestedHandler
    : StaticHandler<ICoreWebView2WebResourceRequestedEventHandler, IID_ICoreWebView2WebResourceRequestedEventHandler> {
    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) override {
        ICoreWebView2WebResourceRequest* request = nullptr;
        if (FAILED(args->get_Request(&request)) || request == nullptr) return S_OK;
        ICoreWebView2Environment* environment = hostEngine.environment;
        LPWSTR url = nullptr;
        if (environment != nullptr && SUCCEEDED(request->get_Uri(&url)) && url != nullptr) {
            VirtualAnswer answer = answerVirtualRequest(url);
            IStream* stream = SHCreateMemStream(answer.body, (UINT)answer.length);
            if (stream != nullptr) {
                ICoreWebView2WebResourceResponse* response = nullptr;
                if (SUCCEEDED(environment->CreateWebResourceResponse(stream, answer.status, answer.reason,
                                                                     answer.headers, &response)) &&
                    response != nullptr) {
                    args->put_Response(response);
                }
                if (response != nullptr) response->Release();
                stream->Release();
            }
        }
        CoTaskMemFree(url);
        request->Release();
        return S_OK;
    }
};

WebResourceRequestedHandler webResourceRequested;

}  // namespace

ICoreWebView2WebResourceRequestedEventHandler* const webResourceRequestedHandler = &webResourceRequested;
