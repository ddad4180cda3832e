<?php
one();



two();
three(
    1,

    2);
