#include "brimvale/desk/runner/MasterRunner.h"

#include "brimvale/store/ProjectStore.h"

namespace tamblet::brimvale
{
void MasterRunner::save()
{
}

void MasterRunner::mastersChanged()
{
}

void MasterRunner::activeChanged()
{
}

void MasterRunner::lookChanged()
{
}
} // namespace tamblet::brimvale
