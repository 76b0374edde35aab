#pragma once
// One action in a batch of its own, with its results taken on the main
// thread while it is still alive (the batch frees its actions at its end).

#include "link_options.h"

#include <functional>
#include <memory>

template <class T>
class TKeptAction : public T {
public:
    template <class... Args>
    explicit TKeptAction(std::function<void(T&)> take, Args&&... args)
        : T(std::forward<Args>(args)...), m_take(std::move(take))
    {
    }
    bool callAfter() override
    {
        m_take(*this);
        return T::callAfter();
    }

private:
    std::function<void(T&)> m_take;
};

// The batch's error text; take sees the action after it ran.
template <class T, class... Args>
QString RunAction(TCliLink& link, const QString& caption, std::function<void(T&)> take, Args&&... args)
{
    auto list = std::make_unique<TActionList>(&link.Driver(), caption);
    list->Add(std::make_unique<TKeptAction<T>>(std::move(take), std::forward<Args>(args)...));
    return link.RunBatch(std::move(list));
}
