'use strict';
(function () {
})();
