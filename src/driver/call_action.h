#pragma once
// A step given as a function of the driver, for tools, tests and benchmarks
// that need an exchange or two without an action class of their own.

#include "driver/action.h"

#include <functional>
#include <memory>

class TActionCall : public TAction {
public:
    using TBody = std::function<bool(TKelvoDriver& driver)>;

    TActionCall(QString caption, TBody body);
    bool Execute() override;

    // How often Execute ran; shared, since the batch frees the step.
    std::shared_ptr<int> Runs = std::make_shared<int>(0);

private:
    TBody m_body;
};
