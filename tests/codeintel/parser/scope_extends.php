<?php // caret: 2:17
class A extends B
{
}
