#include "chafa_handles.h"

namespace graphics::displays {

TermInfoHandle detected_term_info(char** environment)
{
    return TermInfoHandle(chafa_term_db_detect(chafa_term_db_get_default(), environment));
}

TermInfoHandle printing_term_info(char** environment)
{
    TermInfoHandle info = detected_term_info(environment);
    TermInfoHandle fallback(chafa_term_db_get_fallback_info(chafa_term_db_get_default()));
    if (info && fallback)
        chafa_term_info_supplement(info.get(), fallback.get());
    return info;
}

}
