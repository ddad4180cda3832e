<?php // caret: 4:5
interface I
{
    
}
