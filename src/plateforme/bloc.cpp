/*
 * Queues an action on the object's own thread; destroying the object discards it.
 */
#include "plateforme/bloc.h"

void BlocBase::differer(std::function<void()> action)
{
    QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
}
